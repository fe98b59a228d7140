// VELQ's command line:
//   velq [--data DIR] [--window | --fullscreen] [--bpp 16|32] [--nosound] [--config FILE]
//        [--play SCRIPT] [--clock HH:MM] [--watch] [--fresh] [--help] [--version] [ANY]
// VELQ's own options are taken out; any other argument forces the setup dialog.
#pragma once

struct CommandLine {
    char data_dir[1024];           // magazine directory; empty = the bundled demo magazine
    int window_override;           // -1 = stored setting, 0 = --fullscreen, 1 = --window
    int bpp_override;              // 0 = stored setting, else 16 or 32
    int nosound;                   // 1 = --nosound
    char config_path[1024];        // settings file; empty = $XDG_CONFIG_HOME/velq/settings.ini
    char play_script[4096];        // --play: a file name or inline steps separated by ';'; empty = none
    int clock_hour, clock_minute;  // --clock for play runs (default 12:34)
    int watch;                     // --watch: lay the shown article out again when its files change
    int fresh;                     // --fresh: start at the top, not at the remembered reading place
    int force_setup;               // an argument that is not an option was given
    int show_help, show_version;
};

extern CommandLine command_line;

// Parses argv into command_line. Returns 1 on success; 0 on a bad command line
// (the reason has been written to standard error; exit status 2).
int ReadCommandLine(int argc, char **argv);

// 1 when --window, --fullscreen, --bpp or --nosound was given: the stored settings
// are overridden for this run and the dialog is skipped unless it is forced.
int HasDisplayOverrides();
