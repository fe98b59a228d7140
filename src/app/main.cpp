// The `velq` executable: the magazine viewer.
#include "app/startup.h"

int main(int argc, char **argv) { return VelqMain(argc, argv); }
