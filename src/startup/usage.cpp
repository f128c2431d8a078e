// The texts of --help and --version. The usage text has to fit one 80x24
// terminal screen with the shell's prompt: at most 23 lines of at most 79 columns.
#include "startup/usage.h"

// Returns the program's help and version texts as fixed literals, each built into a new string on
// every call and ending in its own line feed, so a caller can write them out as they are.
std::string usageText()
{
    // The raw literal starts right after its opening parenthesis, so no blank line comes first,
    // and quotes and backslashes stand unescaped. A closing parenthesis directly followed by a
    // double quote would end it early; the reverse order, as in (/""), is harmless. Ranges,
    // defaults and exit statuses are plain text here, so a change to one in the code must be
    // repeated by hand.
    return R"(Usage: trelvix [FILE] [/D:DEFINITION] [/O:OUTPUT] [/P] | --dump [OPTIONS] FILE
Views FILE as pages of hex bytes and characters; with /P translates it to
OUTPUT by the substitutions of DEFINITION; asks for missing names. Switches in
any case, names as in the shell; - is standard input, or as OUTPUT standard
output (data only, the screen to stderr): cat x | trelvix - /D:c.def /O:- /P
--dump: FILE as printed, LF line ends; --skip=N --length=N (bytes, or 0x hex),
  --width=40-255 --sheet=20-255 --block=10-255 (W L P), --form-feeds, --crlf
Keys: Home End PgUp PgDn Up Down move   G go to a byte   Q quit   Ctrl+C end
  F print the file  R a range  S stop  L sheet length  P block lines  W width
  I values at the page start   D records of the RECORD layout (F1 for its keys)
  / ? find bytes forward or back (text, or /H1F/"PK" items)  N next  F1 keys
--csv [--mbf] FILE /D:DEF: the records by DEF's RECORD layout as CSV (RFC 4180)
Environment: DEFPATH  a directory also searched for definition files
  TRELVIX_PRINTER  printer file or device, or "|command" (default: LPT1.PRN),
    one spooler job a listing (e.g. "|lp -o raw"); Esc or S gives up a failure
Definition file: text with CR LF line ends; each statement optional, once:
  INFILE = NAME     OUTFILE = NAME     VIEWMODE = ASCII | HEX | MIXED | DEFINED
  RECORD, field lines [NAME] TYPE (BINARY ... DOUBLE, STRING * n), END
  PARSE, pair lines FROM , TO   e.g. /H0D/H0A , /"<BR>"/H0D/H0A   then END
    items /Hxx hex, /Dnnn decimal, /Bbbbbbbbb binary: one byte each;
    /"text" its characters (upper-cased); an empty TO (/"") deletes FROM
Exit status: 0 done; 1 failed (a definition, open, read, write, lost listing);
  2 bad option; 130 *Break* (Ctrl+C, no keys); 141 pipe closed; 128+N signal N
)";
}

// The number is written out here, not taken from a build setting.
std::string versionText() { return "Trelvix 1.10\n"; }
