// main.cpp - the program's entry on Linux: the command line, start-up and the main loop.
#include "app/app.h"

int main(int argc, char** argv) { return app_main(argc, argv); }
