// main.cpp - the program's entry on Linux: start-up and the main loop.
#include "app/app.h"

int main() { return app_main(); }
