// The loader lock and the loading state: how the main thread's loaders and a loading-screen
// thread share the one graphics device.
//
// Whoever touches the device or a resource slot while a loading-screen thread may run holds
// the loader lock: every single load of the start-up and of the battle loaders, and every
// frame such a thread draws. The lock also hands the GL context over: the thread that enters
// gets it, the outermost leave gives it up. The loading state says what the thread is to do
// and is only read and written under the lock.
#pragma once

#include <cstdint>

enum LoadingState : int {
  kLoadingStopRequested = 0,  // the loader is done and asks the thread to end
  kLoadingRunning = 1,        // the loading screen runs
  kLoadingEnded = 2,          // the thread has ended
};

// Made by the start-up, deleted by the game's shutdown. Lock and unlock do nothing while it
// does not exist.
void InitLoaderLock();
void DeleteLoaderLock();
void LockLoader();
void UnlockLoader();

void SetLoadingState(int state);
int GetLoadingState();

// The start-up's loading screen (sheet in texture slot 0, version text, dots every 1.2 s;
// after the stop request a blinking key prompt, then a fade-out). Thread routine, no
// argument, never joined; it sets the state 2 as its last act.
uint32_t StartupLoadingThread(void* unused);

// Starts a loading-screen thread: the state becomes 1, and the calling thread gives the GL
// context up so that the new thread can draw. False when no thread could be started (the
// state is then 2, so nobody waits for it).
bool StartLoadingThread(uint32_t (*routine)(void*));

// Asks the running loading-screen thread to stop (state 0) and returns once it has ended
// (state 2). The loader lock must not be held: the thread needs it to finish its frame.
void StopLoadingScreen();

// Waits, in 1 ms steps, until the loading state is 2. Main thread: window events keep being
// handled meanwhile, so the key prompt sees the keys; a quit taken off the queue while
// waiting lets the start-up screen end without a key and is queued again afterwards, so the
// frame loop still ends the program.
void WaitLoadingScreenEnded();

// True once a quit message was seen while waiting (and has been queued again).
bool LoaderSawQuit();
