// Placeholder: sparks are not built yet.
#include "k3/combat/spark.h"

#include "k3/shell/placeholder.h"

void SparkInit() { PlaceholderNote("SparkInit"); }
void SparkSpawn(float, float, float, float, float, float) { PlaceholderNote("SparkSpawn"); }
void SparkUpdateDraw() { PlaceholderNote("SparkUpdateDraw"); }
