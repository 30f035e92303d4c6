/*
 * Starts the program; WinMain's result becomes the exit status.
 */
#include "k3/shell/app.h"

int main() { return WinMain(); }
