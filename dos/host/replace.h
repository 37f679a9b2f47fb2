// Replacing an output file whole: the part of dos::output_file (output.h) beneath the stream.
// The new text goes to a temporary file in the target's own folder, which takes the target's
// place in one rename once the text is complete; a target that a rename cannot replace without
// changing more than its text is written in place instead. The choice is the same on every host
// (replace.cpp); what each host does to make it is in its place.cpp (place.h).
#pragma once

#include <cstdint>
#include <cstdio>

namespace dos::replace {

// The record of a temporary file that is to replace its target; the host's own.
struct pending;

// Opens path for writing, where fopen(path, "w") would open it, and fails where that would fail
// (errno set), before anything is created; it fails too, leaving the target as it was, where a
// temporary file cannot be made for want of what the target does not need (space, descriptors,
// memory). *p is the temporary file the stream writes, or null when the stream writes the
// target itself. A temporary file is removed again by commit or discard, and by the end of the
// program, by exit or by an ending signal (ending.h).
std::FILE* open(const char* path, pending** p);

// p's stream is closed and held all the text: the temporary file takes the target's place, or,
// where the host refuses that rename (a target mounted on its own, a folder that lets no name
// go), its text is written into the target in place. False when it cannot; the temporary file
// is then gone and the target as it was, unless writing it in place failed part-way.
bool commit(pending* p);

// p's stream is closed, or its text is not wanted: the temporary file is removed and the target
// stays as it was.
void discard(pending* p);

} // namespace dos::replace
