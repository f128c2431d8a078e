// The texts of --help and --version. The usage text has to fit one 80x24
// terminal screen with the shell's prompt: at most 23 lines of at most 79 columns.
#include "startup/usage.h"

std::string usageText()
{
    return R"(Usage: trelvix [FILE] [/D:DEFINITION] [/O:OUTPUT] [/P] | --help | --version
Views FILE as pages of hex bytes and characters; with /P it translates FILE to
OUTPUT by the substitutions of DEFINITION. Switches in any case; with no names
it asks for them. Names keep the case typed, and paths work as in the shell:
  trelvix ../data/x.bin /D:defs/conv.def /O:out/new.bin /P
Keys: Home End PgUp PgDn Up Down move   G go to a byte   Q quit
  F print the file  R a range  S stop  L sheet length  P block lines  W width
  I values at the page start   D records of the RECORD layout (F1 for its keys)
  / ? find bytes forward or back (text, or /H1F/"PK" items)  N next  F1 keys
Environment: DEFPATH  a directory also searched for definition files
  TRELVIX_PRINTER  printer file or device, or "|command" (default: LPT1.PRN);
    "|command" runs once a listing, one spooler job each (e.g. "|lp -o raw").
    A printer that keeps failing shows why on row 25: Esc or S gives up.
Definition file: text with CR LF line ends; each statement optional, once:
  INFILE = NAME     OUTFILE = NAME     VIEWMODE = ASCII | HEX | MIXED | DEFINED
  RECORD, field lines [NAME] TYPE (BINARY ... DOUBLE, STRING * n), END
  PARSE, pair lines FROM , TO   e.g. /H0D/H0A , /"<BR>"/H0D/H0A   then END
    items /Hxx hex, /Dnnn decimal, /Bbbbbbbbb binary: one byte each;
    /"text" its characters (upper-cased); an empty TO (/"") deletes FROM
Exit status: 0 done; 1 a definition file error, a file it names not opened,
  "No Input File", "No Output File", a failed read or write while translating,
  an output that is the input or definition file, a listing lost to a failing
  printer; 130 *Break* (Ctrl+C, keys ran out); 141 pipe closed; 128+N signal N.
)";
}

std::string versionText() { return "Trelvix 1.10\n"; }
