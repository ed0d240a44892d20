/*
 * Keeps tasks in a doubly linked list between a head sentinel of priority 0 and a tail sentinel of
 * priority 10, sorted by rising priority. InitTaskList must run first; before it, or after
 * ClearTasks, every other call returns at once and AddTask returns null. Each pass, RunTasks
 * updates or removes nodes by their state, and DrawTasks calls their draw callbacks.
 */
#include "engine/task.h"

#include <cstdlib>

TaskNode* g_TaskHead = nullptr;
TaskNode* g_TaskTail = nullptr;

static TaskNode* NewNode(uint8_t priority, uint8_t state) {
  // calloc zeroes the node, so the links and any callbacks not set below start null.
  auto* n = static_cast<TaskNode*>(calloc(1, sizeof(TaskNode)));
  if (!n) abort();  // nothing sensible runs on without the scene list
  n->priority = priority;
  n->state = state;
  return n;
}

void InitTaskList() {
  g_TaskHead = NewNode(0, kTaskIdle);
  g_TaskTail = NewNode(10, kTaskIdle);
  g_TaskHead->next = g_TaskTail;
  g_TaskTail->prev = g_TaskHead;
}

TaskNode* AddTask(uint8_t priority, TaskUpdateFn update, TaskDestroyFn destroy, TaskDrawFn draw) {
  if (!g_TaskHead) return nullptr;
  // Clamped below the tail's 10; a new task goes after every existing task of equal priority,
  // which keeps insertion order.
  if (priority > 9) priority = 9;
  TaskNode* n = NewNode(priority, kTaskRun);
  n->update = update;
  n->destroy = destroy;
  n->draw = draw;
  TaskNode* at = g_TaskHead->next;
  while (at->priority <= priority) at = at->next;  // the tail (10) always stops the walk
  n->next = at;
  n->prev = at->prev;
  at->prev->next = n;
  at->prev = n;
  return n;
}

static void Unlink(TaskNode* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
}

void RunTasks() {
  if (!g_TaskHead) return;
  TaskNode* node = g_TaskHead->next;
  while (node != g_TaskTail) {
    // Taken before the callback: a node the update inserts right after this one waits for
    // the next pass.
    TaskNode* next = node->next;
    switch (node->state) {
      case kTaskRun:
      case kTaskUpdateOnly:
        if (node->update) node->update(node);
        break;
      case kTaskRemove:
        if (node->destroy) node->destroy(node);
        Unlink(node);
        free(node);
        break;
      default:
        break;
    }
    node = next;
  }
}

void DrawTasks() {
  if (!g_TaskHead) return;
  // Stops at the tail, the only node with a null next.
  for (TaskNode* node = g_TaskHead->next; node->next; node = node->next) {
    if ((node->state == kTaskRun || node->state == kTaskDrawOnly) && node->draw) node->draw(node);
  }
}

// Calls destroy on every node whatever its state, then frees both sentinels.
void ClearTasks() {
  if (!g_TaskHead) return;
  TaskNode* node = g_TaskHead->next;
  while (node != g_TaskTail) {
    TaskNode* next = node->next;
    if (node->destroy) node->destroy(node);
    Unlink(node);
    free(node);
    node = next;
  }
  free(g_TaskHead);
  free(g_TaskTail);
  g_TaskHead = g_TaskTail = nullptr;
}
