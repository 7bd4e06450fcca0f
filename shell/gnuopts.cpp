// --help and --version of the three programs on standard output, in the user's language.
#include "shell/gnuopts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"

#ifndef KARU3_VERSION
#error "KARU3_VERSION comes from the build (the project version)"
#endif

// Answers a request for help or the version before the rest of a program starts. gnu_options walks
// the arguments, and the first match picks the output: a help text from the table, or the version
// line followed by the licence. Both go through stdio to standard output, and finish_output then
// flushes the stream and turns the outcome into the exit code. The texts are constant and are
// chosen by two indexes, the program number and the value of DosQueryLanguage, so the order of the
// tables is part of the contract.
static const char help_karu3[] =
    "Aufruf: karu3 [-E] [-IPROFIL] [-L] [LAUFWERK | PFAD]\n"
    "        karu3 --import DATEI [-E]\n"
    "        karu3 --export DATEI [LAUFWERK | PFAD]\n"
    "        karu3 --diff [LAUFWERK | PFAD]\n"
    "Misst ein ganzes Laufwerk und zeigt je ein Verzeichnis als Tortengrafik: ein volles\n"
    "Segment für die Bytes der Dateien jedes Eintrags, ein schraffiertes für den Verschnitt.\n"
    "\n"
    "  -E          einlesen, den Bericht an die Berichtsdatei anhängen und enden;\n"
    "              ohne Bildschirm läuft das Programm dabei unsichtbar\n"
    "  -IPROFIL    PROFIL (direkt hinter -I, ohne Leerzeichen) als Profildatei nehmen\n"
    "  -L          Ablaufverfolgung an die Pipe \\PIPE\\KARU3, sonst nach KARU3.LOG\n"
    "      --export DATEI  ohne Fenster messen und als JSON-Export (wie ncdu -o, gdu -o)\n"
    "                      schreiben; - ist die Standardausgabe\n"
    "      --import DATEI  einen Export von ncdu, gdu oder karu3 als eigenes Laufwerk\n"
    "                      öffnen (nur lesen); - ist die Standardeingabe\n"
    "      --diff          die letzten beiden gespeicherten Messungen des Laufwerks\n"
    "                      vergleichen: je geändertes Verzeichnis eine Zeile\n"
    "      --exclude=MUSTER      auslassen, was das Shell-Muster trifft (mehrfach)\n"
    "      --exclude-from=DATEI  die Muster aus DATEI, eines je Zeile\n"
    "      --exclude-caches      Verzeichnisse mit gültigem CACHEDIR.TAG auslassen\n"
    "      --read-only           nichts in den Papierkorb legen oder löschen\n"
    "      --largest=N           mit -E: nach dem Bericht die N größten Dateien\n"
    "  -h, --help     diese Hilfe anzeigen und enden\n"
    "      --version  die Version anzeigen und enden\n"
    "\n"
    "Statt '-' darf '/' stehen; von einer Option zählt nur der Buchstabe dahinter, groß\n"
    "oder klein. -h, --help und --version gelten nur als ganze Argumente. Eine andere\n"
    "Option wird auf der Standardfehlerausgabe genannt und übergangen.\n"
    "\n"
    "LAUFWERK ist ein Buchstabe mit Doppelpunkt oder ein Pfad darauf (D:, d:\\temp): C: ist\n"
    "das Wurzeldateisystem /, D: bis Z: sind die anderen eingehängten Dateisysteme; gemessen\n"
    "und zuerst gezeigt wird das ganze Laufwerk.\n"
    "PFAD ist ein Linux-Verzeichnis wie /home/ich/Bilder oder Bilder (im Arbeitsverzeichnis):\n"
    "gemessen wird das ganze Laufwerk, das es enthält, gezeigt und mit -E berichtet dann das\n"
    "Verzeichnis selbst. Gibt es PFAD nicht, endet -E mit 1. Ohne Argument gilt das\n"
    "Startlaufwerk der Einstellungen (C:).\n"
    "KARU3_DRIVES legt die Buchstaben selbst fest, etwa KARU3_DRIVES=\"D=/home;T=/srv\".\n"
    "\n"
    "Profil: ~/.config/karu3/KARU3.INI, Protokoll: ~/.local/state/karu3/KARU3.LOG,\n"
    "Bericht: karu3.dat im Arbeitsverzeichnis (einstellbar, auch PRN, CON oder NUL).\n"
    "\n"
    "Exit-Status: 0 bei normalem Ende und mit -E nach einem geschriebenen Bericht;\n"
    "1 bei einem Fehler, schon vier laufenden Programmen oder ohne Bericht.\n"
    "Mehr dazu: man karu3\n";

// The user sees just one of the two languages, so an option added to or dropped from the parsers
// has to be changed here and in the German text alike.
static const char help_karu3_en[] =
    "Usage: karu3 [-E] [-IPROFILE] [-L] [DRIVE | PATH]\n"
    "       karu3 --import FILE [-E]\n"
    "       karu3 --export FILE [DRIVE | PATH]\n"
    "       karu3 --diff [DRIVE | PATH]\n"
    "Measures a whole drive and shows one directory at a time as a pie chart: a solid\n"
    "slice for the bytes of each entry's files, a hatched one for the slack.\n"
    "\n"
    "  -E          scan, append the report to the report file and end; without a\n"
    "              display the program runs unseen\n"
    "  -IPROFILE   take PROFILE (right after -I, no blank) as the profile file\n"
    "  -L          trace to the pipe \\PIPE\\KARU3, else to KARU3.LOG\n"
    "      --export FILE  measure without a window and write a JSON export (as ncdu -o,\n"
    "                     gdu -o); - is standard output\n"
    "      --import FILE  open an export of ncdu, gdu or karu3 as a drive of its own\n"
    "                     (read only); - is standard input\n"
    "      --diff         compare the drive's last two saved scans: one line per\n"
    "                     changed directory\n"
    "      --exclude=PATTERN     leave out what the shell pattern matches (repeatable)\n"
    "      --exclude-from=FILE   the patterns of FILE, one per line\n"
    "      --exclude-caches      leave out directories with a valid CACHEDIR.TAG\n"
    "      --read-only           nothing moved to the trash or deleted\n"
    "      --largest=N           with -E: the N largest files after the report\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n"
    "\n"
    "'/' may stand for '-'; of an option only the letter after it counts, upper or\n"
    "lower case. -h, --help and --version count only as whole arguments. Any other\n"
    "option is named on standard error and passed over.\n"
    "\n"
    "DRIVE is a letter with a colon or a path on it (D:, d:\\temp): C: is the root file\n"
    "system /, D: to Z: are the other mounted file systems; the whole drive is measured\n"
    "and shown first.\n"
    "PATH is a Linux directory such as /home/me/Pictures or Pictures (in the working\n"
    "directory): the whole drive that holds it is measured, then the directory itself is\n"
    "shown and with -E reported. If PATH does not exist, -E ends with 1. Without an\n"
    "argument the start drive of the settings (C:).\n"
    "KARU3_DRIVES sets the letters itself, e.g. KARU3_DRIVES=\"D=/home;T=/srv\".\n"
    "\n"
    "Profile: ~/.config/karu3/KARU3.INI, log: ~/.local/state/karu3/KARU3.LOG,\n"
    "report: karu3.dat in the working directory (settable, also PRN, CON or NUL).\n"
    "\n"
    "Exit status: 0 on a normal end and with -E after a written report;\n"
    "1 on an error, with four programs already running or without a report.\n"
    "More: man karu3\n";

// "-h" is missing from the option list on purpose: gnu_options takes it for GNU_KARU3 alone, and
// here it stays an ordinary argument. The doubled backslashes are C escapes, so the reader sees
// \SEM32\KARU3_nn.
static const char help_karu3post[] =
    "Aufruf: karu3post NAME\n"
    "Löst die benannte Ereignissemaphore NAME eines laufenden karu3 desselben Benutzers\n"
    "aus. Das Programm mit der Nummer nn (00 bis 03) hält drei davon:\n"
    "\n"
    "  \\SEM32\\KARU3_nn      das Laufwerk neu einlesen\n"
    "  \\SEM32\\KARU3_TO_nn   die Grafik neu zeichnen\n"
    "  \\SEM32\\KARU3_PG_nn   den Fortschrittsbalken neu zeichnen\n"
    "\n"
    "      --help     diese Hilfe anzeigen und enden\n"
    "      --version  die Version anzeigen und enden\n"
    "\n"
    "Beispiel: karu3post '\\SEM32\\KARU3_00'\n"
    "Exit-Status: 0 ausgelöst, 1 keine solche Semaphore oder ein Fehler, 2 falscher Aufruf.\n"
    "Mehr dazu: man karu3post\n";

// The single quotes in the example matter: without them a POSIX shell removes the backslashes, and
// \SEM32\KARU3_00 would reach the program as SEM32KARU3_00.
static const char help_karu3post_en[] =
    "Usage: karu3post NAME\n"
    "Posts the named event semaphore NAME of a running karu3 of the same user. The\n"
    "program with the number nn (00 to 03) holds three of them:\n"
    "\n"
    "  \\SEM32\\KARU3_nn      scan the drive again\n"
    "  \\SEM32\\KARU3_TO_nn   draw the chart again\n"
    "  \\SEM32\\KARU3_PG_nn   draw the progress bar again\n"
    "\n"
    "      --help     show this help and end\n"
    "      --version  show the version and end\n"
    "\n"
    "Example: karu3post '\\SEM32\\KARU3_00'\n"
    "Exit status: 0 posted, 1 no such semaphore or an error, 2 wrong usage.\n"
    "More: man karu3post\n";

// Help texts are written with fputs and not as a printf format, so a percent sign in them would
// need no doubling.
static const char help_karu3pal[] =
    "Aufruf: karu3pal\n"
    "Eine Palette von Farben und Schriften zum Ziehen auf die Fenster von karu3: eine Farbe\n"
    "setzt den Hintergrund (mit Strg den Vordergrund), auf der Titelleiste deren Farbe (mit\n"
    "Strg die Schriftfarbe); eine Schrift wie 10.Helv setzt die Schrift des Fensters.\n"
    "\n"
    "      --help     diese Hilfe anzeigen und enden\n"
    "      --version  die Version anzeigen und enden\n"
    "\n"
    "Mehr dazu: man karu3pal\n";

// The text carries its own final newline, because fputs adds none.
static const char help_karu3pal_en[] =
    "Usage: karu3pal\n"
    "A palette of colours and fonts to drag onto the windows of karu3: a colour sets\n"
    "the background (with Ctrl the foreground), on the title bar its colour (with Ctrl\n"
    "the text colour); a font such as 10.Helv sets the window's font.\n"
    "\n"
    "      --help     show this help and end\n"
    "      --version  show the version and end\n"
    "\n"
    "More: man karu3pal\n";

// Texts per language, German first, as DosQueryLanguage numbers them.
struct GnuText {
    // The program name as it appears in the version line and in front of a write error; it does
    // not come from argv[0], so a renamed or linked program still reports this name.
    const char* name;
    // A further language needs a text in each row: an initialiser that is too short compiles, but
    // leaves a null pointer that fputs must not get.
    const char* help[LANGUAGE_COUNT];
};

// Indexed directly with a GnuProgram value, so the rows must keep the order of that enum:
// GNU_KARU3 is 0 and finds the karu3 row, GNU_KARU3PAL is 2 and finds the last one.
static const GnuText texts[] = {
    {"karu3", {help_karu3, help_karu3_en}},
    {"karu3post", {help_karu3post, help_karu3post_en}},
    {"karu3pal", {help_karu3pal, help_karu3pal_en}},
};

// Each language is one entry made of three adjacent literals that the compiler joins; the comma
// after the third line separates the languages. A comma after an earlier line would split one text
// into several entries.
static const char* const licence[LANGUAGE_COUNT] = {
    "Lizenz: MIT\n"
    "Dies ist freie Software: Sie dürfen sie ändern und weitergeben.\n"
    "Es gibt KEINE GARANTIE, soweit das Gesetz es zulässt.\n",
    "Licence: MIT\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n",
};
// In each row the first string is a printf format that takes the program name and the reason, in
// that order; the second is the reason used when errno gives none.
static const char* const write_error[LANGUAGE_COUNT][2] = {
    {"%s: Schreibfehler: %s\n", "Standardausgabe"},
    {"%s: write error: %s\n", "standard output"},
};

// The result points to a string literal, so it stays valid for the whole run and must not be freed
// or changed.
const char* gnu_version(void)
{
    return KARU3_VERSION;
}

// Standard output may be a full disk or a closed pipe: that is an error, not a success.
static int finish_output(const char* name)
{
    // The error flag of a stream stays set, so this catches a write that failed earlier, while the
    // text was being put out, even if the flush below then succeeds.
    bool failed = std::ferror(stdout) != 0;
    // Cleared so that a value left by some earlier call is not printed as the reason for this
    // failure.
    errno = 0;
    // Short texts may still sit in the buffer, so a full disk often shows only here. With output
    // to /dev/full the flush fails with ENOSPC and the result is 1.
    if (std::fflush(stdout) != 0) failed = true;
    if (!failed) return 0;
    const char* const* text = write_error[DosQueryLanguage()];
    // errno is still 0 when just the earlier write failed; the message then names standard output
    // in place of a system reason. It goes to stderr, since stdout is the stream that failed.
    std::fprintf(stderr, text[0], name, errno ? std::strerror(errno) : text[1]);
    return 1;
}

// Main calls this ahead of take_long_options, so "karu3 --export x --version" prints the version
// and measures nothing. The scan knows nothing of options with values: a "--help" that follows
// "--export" counts as a request for help too. *exit_code is written only when the result is 1, so
// a caller must not read it after 0.
int gnu_options(int program, int argc, char** argv, int* exit_code)
{
    // program is a plain int and becomes an array index below; a number outside the enum is
    // treated as if no option had been found.
    if (program < GNU_KARU3 || program > GNU_KARU3PAL) return 0;
    const GnuText& t = texts[program];
    for (int i = 1; i < argc; ++i) {
        // Ends the walk at a null entry even when argc promises more, because strcmp must not be
        // given a null pointer.
        if (!argv[i]) break;
        // "-h" is no option of karu3 and asks for help as often as "--help" does.
        bool help = std::strcmp(argv[i], "--help") == 0 ||
                    (program == GNU_KARU3 && std::strcmp(argv[i], "-h") == 0);
        if (help) {
            std::fputs(t.help[DosQueryLanguage()], stdout);
        } else if (std::strcmp(argv[i], "--version") == 0) {
            // Gives a line such as "karu3post (KARU3) 1.42.0" for version 1.42.0. It is the same
            // in both languages; only the licence below is translated.
            std::printf("%s (KARU3) %s\n", t.name, KARU3_VERSION);
            std::fputs(licence[DosQueryLanguage()], stdout);
        } else {
            // Other arguments are passed over silently here; they are left in argv for the
            // program's own parsers.
            continue;
        }
        *exit_code = finish_output(t.name);
        // Returning at the first match means that "--version --help" prints the version alone.
        return 1;
    }
    return 0;
}
