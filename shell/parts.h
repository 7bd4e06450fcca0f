// Work split into parts that run at the same time.
#pragma once

#include "platform/base.h"

// Runs work(arg, part) for part 0 to parts - 1 at the same time: part 0 on the calling thread,
// the others on threads of their own; a part for which no thread can be had runs on the
// calling thread after part 0. Returns when every part has ended. At most PARTS_MAX parts.
#define PARTS_MAX 8
void run_in_parts(int parts, void (*work)(void* arg, int part), void* arg);
// Part `part` of `parts` nearly equal parts of n items: the items [*from, *to).
void part_range(LONG n, int parts, int part, LONG* from, LONG* to);
