// The texts of --help and --version.
#pragma once

#include <string>

std::string usageText();
std::string versionText();
