// The text drawn on a band taller than 12 px: the entry's own name, " : " and its size in K,
// M or G, for example "readme.txt : 12K" or "System32 : 1.5G". Controls and invisible
// characters of the name are shown as escapes (VisibleName); every other byte goes to the
// canvas as the file system gave it, and the backend converts it for display (ui/Backend.h).
#pragma once

#include <string>

#include "tree/SizeTree.h"

namespace view {

// The last component of a file's path.
std::string FileNamePart(const std::string& path);
// A folder's own name: its path cut to the first 259 characters, less the last of them (the
// trailing separator), then the last component.
std::string FolderNamePart(const std::string& path);
// "%.1fG" above 2^30 bytes, "%.1fM" above 2^20 bytes, "%.0fK" otherwise; always with a '.'
// whatever the process's locale.
std::string SizeText(double bytes);
// The entry's own name as the label shows it (escapes included).
std::string LabelName(const ObjEnt& entry);
// The whole label of a band's entry, before any shortening to fit its column (LabelFit.h).
std::string ChartLabel(const ObjEnt& entry);

}  // namespace view
