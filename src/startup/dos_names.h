// DOS file names on the Linux file system: "\" and "/" both separate directories, a component
// that does not exist as written is found without regard to the case of a to z, and "*" and "?"
// in the last component of a search match case-insensitively. Every existence check and every
// open of the program goes through here; no name ever reaches a shell or a glob expander.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A name the file system refuses outright: a drive prefix, a control byte, a component or path
// longer than the system allows.
class RefusedName : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system failed while searching (out of descriptors or memory, an input/output error); the
// same search may succeed when repeated.
class NameLookupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The path to open for a DOS name: each component as written when such an entry exists, else
// the first entry in byte order that equals it without regard to case, else as written (the
// open then fails). A name with "*" or "?" is refused. Throws RefusedName, NameLookupError.
std::string resolveDosName(std::string_view name);

// Whether the name, read as a search pattern, matches a regular file that is not hidden (its
// name begins with "."). An empty name, or one ending in a separator, matches any such file in
// that directory. Throws RefusedName, NameLookupError.
bool dosFileExists(std::string_view name);

// "*" any run of characters, "?" any one character, letters a to z without regard to case;
// a pattern ending in ".*" also matches the name without an extension.
bool dosWildcardMatch(std::string_view pattern, std::string_view name);
