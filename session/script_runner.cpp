// script_runner.cpp - tarnwick-headless SCRIPT: replays a text script of user
// actions against the program on the headless backend.
//
// One command per line, `#` starts a comment, coordinates are client pixels:
//   screen W H | workarea X Y W H | exe PATH     set-up, before the first event
//   args ARG...             set-up: the program's command line ("quoted args" too);
//                           -0 reads the runner's own standard input
//   move X Y | down [left|middle|right] | up [...] | click X Y | drag X1 Y1 X2 Y2
//   wheel N                 N notches, positive away from the user
//   hwheel N                N notches of the horizontal wheel, positive to the right
//   key NAME | keydown NAME | keyup NAME
//                           a-z 0-9 f1-f12 enter backspace delete tab escape left
//                           right up down home end insert pageup pagedown space shift
//                           ctrl alt, chords joined with +: ctrl+shift+right
//   type TEXT               one character per code point; \n \t \\ \u{HEX}
//   drop PATH...            one drop of any number of paths; "a path with spaces"
//                           in double quotes
//   focus 0|1 | clipboard TEXT | shot FILE.png | dump | state | close
//   doubleclick X Y         two clicks, the second a double click
//   wmrect X Y W H          the window manager moves and sizes the client area
//                           to this screen rectangle (Alt-drag, tiling)
//   wmstate normal|maximized|fullscreen
//                           the window manager changes the mode itself (its
//                           keys, a panel's menu); a wmrect line gives its rectangle
//   wmlimit W H             from now on the window manager grants no client size
//                           beyond W x H (0: no limit), answering after the request
//   mover hold N            from the next Apply on, the move after the first N
//                           waits until `mover release`; lines meanwhile do not
//                           wait for the Apply to end (every other line does)
//   mover slow MS           from the next Apply on, every move takes MS ms longer
//                           (and lines do not wait for its end) until `mover release`
//   mover wait              until the held move has come to its turn
//   mover release           lets it go on at full speed, then waits for the Apply's end
//   walker hold N | walker slow MS | walker wait | walker release
//                           the same for the folders a drop walks: the folder
//                           after the first N waits
//   looker hold N | looker slow MS | looker wait | looker release
//                           the same for the look at a drop's paths, in steps
//                           of 16,384 paths: the step after the first N waits
//   reader hold N | reader slow MS | reader wait | reader release
//                           the same for the files the fill template reads,
//                           in steps of 2,048 rows
// Exits with the program's status (0 when the script ends without closing),
// or 2 with "SCRIPT:LINE: reason" on standard error for a line it cannot read.
#include <stdio.h>
#include <string.h>

#include <string>

#include "session/headless_session.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tarnwick-headless SCRIPT\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "%s: cannot open the script\n", argv[1]);
        return 2;
    }
    Session session;
    session_reset(&session);
    std::string line;
    int number = 0;
    int c;
    bool more = true;
    while (more && !session.ended) {
        line.clear();
        while ((c = fgetc(f)) != EOF && c != '\n') line.push_back((char)c);
        more = c != EOF;
        if (!more && line.empty()) break;
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos || session_line(&session, line.c_str()) != 0) {
            const char* reason = line.find('\0') != std::string::npos ? "a 0 byte in the line" : session.error;
            fprintf(stderr, "%s:%d: %s\n", argv[1], number, reason);
            fclose(f);
            return 2;
        }
        fflush(stdout);
    }
    fclose(f);
    return session_finish(&session);
}
