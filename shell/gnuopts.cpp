// --help and --version of the three programs: German texts on standard output.
#include "shell/gnuopts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef KARU3_VERSION
#error "KARU3_VERSION comes from the build (the project version)"
#endif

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

struct GnuText {
    const char* name;
    const char* help;
};

static const GnuText texts[] = {
    {"karu3", help_karu3},
    {"karu3post", help_karu3post},
    {"karu3pal", help_karu3pal},
};

const char* gnu_version(void)
{
    return KARU3_VERSION;
}

// Standard output may be a full disk or a closed pipe: that is an error, not a success.
static int finish_output(const char* name)
{
    bool failed = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fflush(stdout) != 0) failed = true;
    if (!failed) return 0;
    std::fprintf(stderr, "%s: Schreibfehler: %s\n", name,
                 errno ? std::strerror(errno) : "Standardausgabe");
    return 1;
}

int gnu_options(int program, int argc, char** argv, int* exit_code)
{
    if (program < GNU_KARU3 || program > GNU_KARU3PAL) return 0;
    const GnuText& t = texts[program];
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) break;
        // "-h" is no option of karu3 and asks for help as often as "--help" does.
        bool help = std::strcmp(argv[i], "--help") == 0 ||
                    (program == GNU_KARU3 && std::strcmp(argv[i], "-h") == 0);
        if (help) {
            std::fputs(t.help, stdout);
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s (KARU3) %s\n", t.name, KARU3_VERSION);
            std::fputs(
                "Lizenz: MIT\n"
                "Dies ist freie Software: Sie dürfen sie ändern und weitergeben.\n"
                "Es gibt KEINE GARANTIE, soweit das Gesetz es zulässt.\n",
                stdout);
        } else {
            continue;
        }
        *exit_code = finish_output(t.name);
        return 1;
    }
    return 0;
}
