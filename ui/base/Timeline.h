#pragma once

namespace corvala::ui::Timeline {

// A start-up timeline for the desktop benchmark (bench/desktop.py): with
// CORVALA_TIMELINE=<file> in the environment, each step appends a line
// "<CLOCK_MONOTONIC seconds> <step>" to that file. Without the variable every
// call returns after one getenv(), and nothing is hooked or written. The
// minimal window of the benchmark calls the same functions, so both sides
// stamp the engine's steps with the same code.

// Notes a step now.
void mark(const char* step);

// Notes "display opened" (GDK has its display, the bulk of gtk_init()) and
// "application registered" (GApplication emits "startup" once it holds its
// name on the bus). Call it once, before gtk_init() or g_application_run().
void watchStart();

// Notes the engine's steps of the first page: "web process launching" (the
// context prepares a web process), "load started" (reported by the web
// process, so it is up), "load committed", "load event" and "first frame
// drawn" (the first draw of a web view after its load committed). Call it
// once, after the toolkit is initialised and before the first web view loads.
void watchEngine();

} // namespace corvala::ui::Timeline
