// velq-scene's commands and the helpers they share. Every command returns the
// process exit status: 0 done, 1 unreadable or refused input, 2 bad command line.
#pragma once
#include <string>
#include <vector>

enum { EXIT_FAILED = 1, EXIT_USAGE = 2 };

int RunInfo(int argc, char **argv);
int RunRender(int argc, char **argv);
int RunImport(int argc, char **argv);
int RunPath(int argc, char **argv);
int RunView(int argc, char **argv);

int UsageError(const char *problem);

// What an author should know about a camera path before using it: tracks that end
// at different times, a path that ends before the scene's own animation
// (scene_end, in tenths of a second; 0 when no scene is given). One text each.
std::vector<std::string> PathWarnings(const struct CameraPath &path, float scene_end);
int Fail(const std::string &what, const std::string &problem);
// One line "velq-scene: WHAT: warning: TEXT" on standard error; every command
// warns in this form.
void Warn(const std::string &what, const std::string &text);

// `count` finite numbers separated by `separator` ("1,2.5,-3" with ','), or by
// blanks with ' ' (blanks after the last allowed too); 1, or 0 when the text is
// anything else.
int ReadNumberList(const char *text, float *out, int count, char separator);

// The engine reads content by name inside the working directory (the magazine
// directory of the viewer). A file given on the command line is therefore read
// from inside its own directory: EnterDirectoryOf changes into the directory of
// `path` and returns the file's base name; LeaveDirectory goes back to where the
// tool started. Paths to write are made absolute first (AbsolutePath), so they
// still mean what the user typed.
std::string EnterDirectoryOf(const std::string &path);
void LeaveDirectory();
std::string AbsolutePath(const std::string &path);

// Starts the engine for 640 x 480 frames and loads the scene, from inside the
// scene's directory (where its textures are looked up); the directory stays
// entered. Without "lens.bmp" there, a generated flare sprite stands in for it.
// Returns 0, or the exit status after a message (the loader's own line on
// standard output, then one naming the file on standard error).
int StartSceneEngine(const std::string &scene_path, struct Scene *scene);
void StopSceneEngine(struct Scene *scene);
