// Why a file the game loads could not be used. The loaders note the file and what was wrong
// with it (missing, cut short, an entry that did not load); the start-up failure box and the
// scenes that give up on a load show the notes and write them to standard error, so that the
// player can tell which file to restore.
#pragma once

#include <string>

// Notes one failure: the file's game path and what was wrong, for the player. Called from
// whichever thread loads.
void NoteLoadFailure(const std::string& file, const std::string& what);
// The notes since the last clear, one a line, the first failure first (later notes are what
// gave up because of it).
std::string GetLoadFailures();
void ClearLoadFailures();
// The box with the caption "错误 ": `headline`, then the notes; the same text goes to
// standard error. The notes are cleared.
void ShowLoadFailures(const char* headline);

// What was wrong with a pack that did not open: missing, too short for its directory, or
// a directory that does not hold. Reads no more than the file's head.
std::string DescribePackFailure(const char* gamePath);
// A loose file that did not load: missing, or there but not readable as what it should be.
std::string DescribeFileFailure(const char* gamePath);
