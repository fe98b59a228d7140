// Stored settings: the reader's choice of display mode, colour depth, sound and
// whether the setup dialog appears at start, kept between runs in a small text
// file of four `name=value` lines:
//
//   Show setup=1
//   bpp=32
//   windowed=0
//   sound=1
//
// The file is command_line.config_path when --config was given, otherwise
// $XDG_CONFIG_HOME/velq/settings.ini (an absolute XDG_CONFIG_HOME only), otherwise
// $HOME/.config/velq/settings.ini. A missing file or value, or a value that is not
// a whole number (or, for the three switches, not 0 or 1), leaves the default.
#pragma once

enum {
    SETTINGS_PATH_LENGTH = 1024,    // longest settings path, NUL included
    SETTINGS_LINE_LENGTH = 256,     // longer lines are skipped whole
    SETTINGS_MAX_BYTES = 64 << 10,  // a larger file is no settings file and is not read
};

// Writes the settings file's path into `path`; 0 when no path can be formed
// (no HOME, or a path longer than `size` - 1).
int SettingsPath(char *path, int size);

// Sets the defaults show_setup = 1, color_depth = 32, windowed = 0 (sound_setting
// keeps its value, 1 at start) and then takes every well-formed value the
// settings file holds. Only a regular file of at most SETTINGS_MAX_BYTES is read
// (never a FIFO or a device such as /dev/zero): anything else under the path is
// left alone with one line on standard error saying why. A missing file is silent.
void LoadSettings();

// Replaces the settings file with the four current values: the parent directory is
// created when missing, the lines go to a temporary file beside the target, are
// flushed to disk and renamed over it, so a reader sees the old file or the new one,
// never a part. Returns 1 when stored, 0 when not, with SettingsSaveFailure naming
// the file and the reason (the caller reports it; the run goes on either way).
int SaveSettings();
const char *SettingsSaveFailure();
