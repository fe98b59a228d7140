// velq-scene's commands and the helpers they share. Every command returns the
// process exit status: 0 done, 1 unreadable or refused input, 2 bad command line.
#pragma once
#include <string>

enum { EXIT_FAILED = 1, EXIT_USAGE = 2 };

int RunInfo(int argc, char **argv);
int RunRender(int argc, char **argv);
int RunImport(int argc, char **argv);
int RunPath(int argc, char **argv);

int UsageError(const char *problem);
int Fail(const std::string &what, const std::string &problem);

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
