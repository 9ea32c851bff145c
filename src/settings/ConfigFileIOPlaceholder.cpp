#include "settings/ConfigFileIO.h"

// Placeholder until the configuration file reader and writer land.
bool readConfigLines(std::vector<std::string>& lines) { lines.clear(); return false; }
bool writeConfigLines(const std::vector<std::string>&) { return false; }
