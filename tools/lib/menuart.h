// Art of the front end: every menu texture pack, laid out by the menu's own
// layout table. Drawn art for the slots the menus load, labelled pictures
// for the rest.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/texfile.h"

// The images of one menu slot's pack (slots 0..104); false with *error when
// the slot is out of range or the text font does not open.
bool ToolMakeMenuArt(int slot, std::vector<ToolImage>* images, std::string* error);

// A course id's top view (ids 0..12), drawn from its collision layout.
bool ToolMakeCoursePicture(int courseId, int size, ToolImage* out, std::string* error);

// Writes <name>.tex for every menu texture name into folder, adding each file
// name to *written.
bool ToolWriteMenuArt(const std::string& folder, std::vector<std::string>* written,
                      std::string* error);
// The same for the count names given (every name when names is null);
// names that are no menu texture write nothing.
bool ToolWriteMenuArtNamed(const std::string& folder, const char* const* names, int count,
                           std::vector<std::string>* written, std::string* error);
