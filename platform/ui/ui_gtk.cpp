// platform/ui on GTK 3: a notebook for the tabs, a GtkFixed per page and dialog so that
// controls sit where their table puts them, and stock widgets for the controls.
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/os/os.h"
#include "platform/ui/ui.h"

namespace plat::ui {

// One per table entry. widget is what Build puts into the form's GtkFixed, and Build sets inner to
// widget whenever the kind left it empty. So only a list box has inner differ from widget.
struct Control {
  ControlKind kind;
  int id;
  GtkWidget* widget;       // what the user sees and the name is on
  GtkWidget* inner;        // the tree view inside a list box's scrolled window
  // Set only for list boxes, and every list function tests it before touching the control. Build
  // drops its own reference, so the tree view keeps the store alive.
  GtkListStore* rows = nullptr;
  // Limit on an edit's text in code page 936 bytes. Zero or less means no limit in FilterTyped.
  int limit = 0;
  // An edit's text as the program gave it, and as GTK showed it after conversion.
  bool hasGiven = false;
  // GetText returns givenCp936 unchanged as long as the entry still shows exactly givenUtf8, so
  // the program's bytes come back as given.
  std::string givenCp936, givenUtf8;
};

// A tab page or a modal dialog. A non-null dialog marks the dialog case, and Find and Command
// choose their path by it. Sources and the insert-text handler hold raw pointers into this Form
// and its Controls.
struct Form {
  Window* window = nullptr;
  std::string name;
  GtkWidget* fixed = nullptr;
  std::vector<std::unique_ptr<Control>> controls;
  // dialogs only
  GtkWidget* dialog = nullptr;
  CommandProc proc = nullptr;
  void* context = nullptr;
  // RunDialog runs this loop until EndDialog sets ended and quits it. result starts as the cancel
  // result.
  GMainLoop* loop = nullptr;
  int result = 0;
  bool ended = false;
};

// Owns its pages. Once the destroy handler sets destroyed and clears window, Find returns null for
// every page control.
struct Window {
  GtkWidget* window = nullptr;
  GtkWidget* notebook = nullptr;
  std::vector<std::unique_ptr<Form>> pages;
  CommandProc proc = nullptr;
  void* context = nullptr;
  bool destroyed = false;
  // Lets the destroy handler quit gtk_main only while RunMainLoop is inside it.
  bool inMainLoop = false;
  bool locked = false;  // SetWindowEnabled(false): the tabs do not switch either
};

namespace {

// Above zero while the program itself sets a control: no command comes of it.
int g_quiet = 0;
// Counts rather than flags, so nested setters stay quiet until the outermost one ends.
struct Quiet {
  Quiet() { ++g_quiet; }
  ~Quiet() { --g_quiet; }
};

void (*g_messageHook)(const char*, const char*) = nullptr;
void (*g_dialogHook)(Form*, void*) = nullptr;
void* g_dialogHookContext = nullptr;

// A null pointer converts as the empty string.
std::string ToUtf8(const char* cp936) { return plat::Cp936ToUtf8(cp936 ? cp936 : ""); }

Control* Find(Form* form, int id) {
  if (!form || id == kNoId) return nullptr;
  // A page's widgets went with its window.
  if (!form->dialog && (!form->window || form->window->destroyed)) return nullptr;
  for (auto& c : form->controls)
    if (c->id == id) return c.get();
  return nullptr;
}

// A dialog's command goes to its own proc and context, and a page's command goes to its window's.
// While any Quiet is alive nothing is sent, so the program's own changes cause no commands.
void Command(Form* form, int id) {
  if (g_quiet > 0) return;
  if (form->dialog) {
    if (form->proc) form->proc(form, id, form->context);
  } else if (form->window->proc) {
    form->window->proc(form, id, form->window->context);
  }
}

// Allocated once per connected signal and freed by FreeSource when GLib drops the handler.
struct Source {
  Form* form;
  int id;
};

void OnClicked(GtkButton*, gpointer data) {
  auto* s = static_cast<Source*>(data);
  Command(s->form, s->id);
}

void OnToggled(GtkToggleButton* button, gpointer data) {
  auto* s = static_cast<Source*>(data);
  // A radio reports the button turned on, not the one its group turned off.
  if (GTK_IS_RADIO_BUTTON(button) && !gtk_toggle_button_get_active(button)) return;
  Command(s->form, s->id);
}

void FreeSource(gpointer data, GClosure*) { delete static_cast<Source*>(data); }

// One UTF-8 character at a time: the characters code page 936 cannot hold are dropped, and
// the rest are taken while the edit's whole text stays within its limit in bytes.
std::string FilterTyped(const char* text, int length, size_t bytesBefore, int limit) {
  std::string out;
  size_t bytes = bytesBefore;
  // A negative length means the text ends at its NUL, which is how insert-text may pass it.
  const char* end = length < 0 ? text + strlen(text) : text + length;
  for (const char* p = text; p < end;) {
    const char* next = g_utf8_find_next_char(p, end);
    // With no next character found, the rest of the text is taken as one piece.
    if (!next) next = end;
    std::string ch(p, size_t(next - p));
    p = next;
    std::string cp = plat::Utf8ToCp936(ch.c_str(), ch.size());
    // The conversion stands '?' in for each byte it cannot take.
    if (cp.empty() || (cp.find_first_not_of('?') == std::string::npos && ch != "?")) continue;
    // The loop stops at the first character that would overflow rather than skipping it. With
    // limit 10 and 8 bytes already used, a 2-byte character fits (10), and a following 1-byte
    // character (11) ends the loop.
    if (limit > 0 && bytes + cp.size() > size_t(limit)) break;
    bytes += cp.size();
    out += ch;
  }
  return out;
}

// Measures the entry's current text in code page 936 bytes and filters what is being typed. If
// nothing is dropped, GTK inserts as usual. Otherwise the original insertion is stopped, and the
// kept part is inserted with this handler blocked so it is not filtered twice.
void OnInsertText(GtkEditable* editable, const gchar* text, gint length, gint* position,
                  gpointer data) {
  auto* c = static_cast<Control*>(data);
  // The program's own SetText is neither filtered nor held to the limit.
  if (g_quiet > 0) return;
  std::string before = plat::Utf8ToCp936(gtk_entry_get_text(GTK_ENTRY(editable)));
  std::string kept = FilterTyped(text, length, before.size(), c->limit);
  const size_t given = length < 0 ? strlen(text) : size_t(length);
  // kept is made of whole characters taken from text, so an equal byte count means nothing was
  // dropped.
  if (kept.size() == given) return;
  g_signal_stop_emission_by_name(editable, "insert-text");
  if (kept.empty()) return;
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnInsertText), data);
  // GTK moves position past the inserted text, which becomes the caret for the stopped emission's
  // caller.
  gtk_editable_insert_text(editable, kept.c_str(), gint(kept.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnInsertText), data);
}

void Connect(GtkWidget* w, const char* signal, GCallback cb, Form* form, int id) {
  g_signal_connect_data(w, signal, cb, new Source{form, id}, FreeSource, GConnectFlags(0));
}

// Builds the controls of a table into the form's fixed container.
void Build(Form* form, const ControlSpec* specs, size_t count) {
  // Any control that is not a radio ends the current group, so radios separated by another control
  // start a new group.
  GtkWidget* group = nullptr;  // the first radio of the group being built
  for (size_t i = 0; i < count; ++i) {
    const ControlSpec& s = specs[i];
    auto c = std::make_unique<Control>();
    c->kind = s.kind;
    c->id = s.id;
    c->limit = s.limit;
    const std::string text = ToUtf8(s.textCp936);
    GtkWidget* w = nullptr;
    if (s.kind != ControlKind::kRadio) group = nullptr;
    switch (s.kind) {
      case ControlKind::kGroupBox:
        w = gtk_frame_new(text.c_str());
        break;
      case ControlKind::kLabel:
        w = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
        break;
      case ControlKind::kButton:
        w = gtk_button_new_with_label(text.c_str());
        Connect(w, "clicked", G_CALLBACK(OnClicked), form, s.id);
        break;
      case ControlKind::kRadio:
        // kNewGroup starts a new group even in the middle of a run of radios.
        if ((s.flags & kNewGroup) || !group) {
          w = gtk_radio_button_new_with_label(nullptr, text.c_str());
          group = w;
        } else {
          w = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(group), text.c_str());
        }
        // Each radio is connected on its own, and OnToggled ignores the one being turned off.
        Connect(w, "toggled", G_CALLBACK(OnToggled), form, s.id);
        break;
      case ControlKind::kCheck:
        w = gtk_check_button_new_with_label(text.c_str());
        Connect(w, "toggled", G_CALLBACK(OnToggled), form, s.id);
        break;
      case ControlKind::kTrackBar:
        // Spans 0 to 100 in steps of 1 until SetTrackBarRange changes it. No handler is connected,
        // so moving the track bar issues no command.
        w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
        break;
      case ControlKind::kListBox: {
        c->rows = gtk_list_store_new(1, G_TYPE_STRING);
        c->inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c->rows));
        // The tree view now holds the only reference, so rows stays valid for as long as the
        // widget exists.
        g_object_unref(c->rows);
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(c->inner), FALSE);
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(c->inner), -1, "",
                                                    gtk_cell_renderer_text_new(), "text", 0,
                                                    nullptr);
        w = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w), GTK_SHADOW_IN);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w), GTK_POLICY_NEVER,
                                       GTK_POLICY_AUTOMATIC);
        gtk_container_add(GTK_CONTAINER(w), c->inner);
        break;
      }
      case ControlKind::kEdit:
        w = gtk_entry_new();
        // Keeps the entry's minimum width small, so the table's width in the size request below
        // can take effect.
        gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
        // The Control's address stays fixed once its unique_ptr moves into controls, so the
        // handler's data remains valid.
        g_signal_connect(w, "insert-text", G_CALLBACK(OnInsertText), c.get());
        break;
    }
    if (s.id != kNoId) {
      // For example, id 7 on the third page becomes "page2.7", and in a dialog it becomes
      // "dialog.7". Controls without an id stay unnamed.
      const std::string name = form->name + "." + std::to_string(s.id);
      gtk_widget_set_name(w, name.c_str());
    }
    gtk_widget_set_size_request(w, s.width, s.height);
    gtk_fixed_put(GTK_FIXED(form->fixed), w, s.x, s.y);
    c->widget = w;
    if (!c->inner) c->inner = w;
    form->controls.push_back(std::move(c));
  }
}

// After this runs, page lookups fail and the window functions do nothing. gtk_main is quit only
// when RunMainLoop is running.
void OnWindowDestroy(GtkWidget*, gpointer data) {
  auto* win = static_cast<Window*>(data);
  win->destroyed = true;
  win->window = nullptr;
  if (win->inMainLoop) gtk_main_quit();
}

// While the window is disabled, clicks on the tabs and keys that would switch them go
// nowhere; the controls themselves are insensitive.
gboolean SwallowWhileLocked(GtkWidget*, GdkEvent*, gpointer data) {
  // TRUE stops the event. This handler is connected to the notebook's button presses and the
  // window's key presses.
  return static_cast<Window*>(data)->locked ? TRUE : FALSE;
}

// Closing the dialog ends it with the result it already holds, which is the cancel result unless
// EndDialog ran. Returning TRUE keeps GTK from destroying the window, which RunDialog does itself
// after its loop.
gboolean OnDialogDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* form = static_cast<Form*>(data);
  EndDialog(form, form->result);
  return TRUE;
}

// Queued as an idle source, so it runs once inside the dialog's loop with the controls already
// built and shown.
gboolean RunDialogHook(gpointer data) {
  auto* form = static_cast<Form*>(data);
  if (g_dialogHook) g_dialogHook(form, g_dialogHookContext);
  return G_SOURCE_REMOVE;
}

struct Timer {
  bool (*proc)(void*);
  void* context;
};

gboolean OnTimer(gpointer data) {
  auto* t = static_cast<Timer*>(data);
  // Returning false removes the source, and GLib then calls FreeTimer on the Timer.
  return t->proc(t->context) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void FreeTimer(gpointer data) { delete static_cast<Timer*>(data); }

GtkWidget* NewFixed() {
  GtkWidget* fixed = gtk_fixed_new();
  return fixed;
}

}  // namespace

bool Init() {
  // The input module's library would take SIGINT and SIGTERM for an event queue that a
  // program with this window never reads, and the program would no longer end on them.
  g_setenv("SDL_NO_SIGNAL_HANDLERS", "1", TRUE);
  // Fails when GTK cannot open a display.
  if (!gtk_init_check(nullptr, nullptr)) return false;
  // Six tabs share 370 pixels: the theme's roomy tab padding would push them out of it.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "notebook tab { padding: 3px 4px; min-width: 0; margin: 0; } notebook header.top tabs { margin: 0; }", -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen keeps its own reference to the provider.
  g_object_unref(css);
  return true;
}

// The Window is on the heap and belongs to the caller until ReleaseWindow. The window is not
// resizable, so its size follows the notebook's size request.
Window* CreateMainWindow(const char* titleCp936, int width, int height) {
  auto* win = new Window;
  win->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win->window), ToUtf8(titleCp936).c_str());
  gtk_window_set_resizable(GTK_WINDOW(win->window), FALSE);
  gtk_window_set_position(GTK_WINDOW(win->window), GTK_WIN_POS_CENTER);
  win->notebook = gtk_notebook_new();
  gtk_widget_set_size_request(win->notebook, width, height);
  gtk_container_add(GTK_CONTAINER(win->window), win->notebook);
  g_signal_connect(win->window, "destroy", G_CALLBACK(OnWindowDestroy), win);
  g_signal_connect(win->notebook, "button-press-event", G_CALLBACK(SwallowWhileLocked), win);
  g_signal_connect(win->window, "key-press-event", G_CALLBACK(SwallowWhileLocked), win);
  return win;
}

Form* AddPage(Window* window, const char* tabTextCp936, const ControlSpec* controls, size_t count) {
  if (!window || window->destroyed) return nullptr;
  auto form = std::make_unique<Form>();
  form->window = window;
  // The index at creation becomes the name, for example "page2" for the third page, which Build
  // puts into each widget name.
  form->name = "page" + std::to_string(window->pages.size());
  form->fixed = NewFixed();
  Build(form.get(), controls, count);
  GtkWidget* tab = gtk_label_new(ToUtf8(tabTextCp936).c_str());
  if (gtk_notebook_append_page(GTK_NOTEBOOK(window->notebook), form->fixed, tab) < 0)
    return nullptr;
  window->pages.push_back(std::move(form));
  return window->pages.back().get();
}

Form* GetPage(Window* window, int index) {
  // Does not test destroyed; Find refuses that page's controls instead.
  if (!window || index < 0 || size_t(index) >= window->pages.size()) return nullptr;
  return window->pages[size_t(index)].get();
}

int GetCurrentPage(Window* window) {
  if (!window || window->destroyed) return -1;
  return gtk_notebook_get_current_page(GTK_NOTEBOOK(window->notebook));
}

void ShowWindow(Window* window) {
  if (window && !window->destroyed) gtk_widget_show_all(window->window);
}

// Blocks until the window is destroyed or something else quits gtk_main.
void RunMainLoop(Window* window) {
  if (!window || window->destroyed) return;
  window->inMainLoop = true;
  gtk_main();
  window->inMainLoop = false;
}

void DestroyWindow(Window* window) {
  if (window && !window->destroyed) gtk_widget_destroy(window->window);
}

void ReleaseWindow(Window* window) {
  if (!window) return;
  // Cleared first, so destroying the window here does not call gtk_main_quit outside a main loop.
  // After the delete, Form pointers from its pages dangle.
  window->inMainLoop = false;
  DestroyWindow(window);
  delete window;
}

void SetCommandHandler(Window* window, CommandProc proc, void* context) {
  if (!window) return;
  window->proc = proc;
  window->context = context;
}

int RunDialog(Window* parent, const char* titleCp936, int width, int height,
              const ControlSpec* controls, size_t count, CommandProc proc, void* context,
              int cancelResult) {
  // The Form lives on this stack frame and the signal handlers point to it, so the dialog must be
  // destroyed before returning.
  Form form;
  form.window = parent;
  form.name = "dialog";
  form.proc = proc;
  form.context = context;
  form.result = cancelResult;
  form.dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(form.dialog), ToUtf8(titleCp936).c_str());
  gtk_window_set_resizable(GTK_WINDOW(form.dialog), FALSE);
  gtk_window_set_modal(GTK_WINDOW(form.dialog), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(form.dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
  if (parent && !parent->destroyed) {
    gtk_window_set_transient_for(GTK_WINDOW(form.dialog), GTK_WINDOW(parent->window));
    gtk_window_set_position(GTK_WINDOW(form.dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  }
  form.fixed = NewFixed();
  gtk_widget_set_size_request(form.fixed, width, height);
  gtk_container_add(GTK_CONTAINER(form.dialog), form.fixed);
  Build(&form, controls, count);
  g_signal_connect(form.dialog, "delete-event", G_CALLBACK(OnDialogDelete), &form);
  gtk_widget_show_all(form.dialog);
  // Queued before the loop starts, so the hook runs inside it.
  if (g_dialogHook) g_idle_add(RunDialogHook, &form);
  form.loop = g_main_loop_new(nullptr, FALSE);
  // Skipped if the dialog was already ended, since a quit on a loop that is not yet running would
  // be lost.
  if (!form.ended) g_main_loop_run(form.loop);
  g_main_loop_unref(form.loop);
  form.loop = nullptr;
  gtk_widget_destroy(form.dialog);
  return form.result;
}

void EndDialog(Form* dialog, int result) {
  // Only dialogs end. A second call is ignored, so the first result stands.
  if (!dialog || !dialog->dialog || dialog->ended) return;
  dialog->ended = true;
  dialog->result = result;
  if (dialog->loop) g_main_loop_quit(dialog->loop);
}

void ShowMessageBox(Window* parent, const char* textCp936, const char* captionCp936) {
  // With a hook set, no box is shown at all.
  if (g_messageHook) {
    g_messageHook(textCp936, captionCp936);
    return;
  }
  GtkWindow* owner = parent && !parent->destroyed ? GTK_WINDOW(parent->window) : nullptr;
  GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_OK, "%s", ToUtf8(textCp936).c_str());
  gtk_window_set_title(GTK_WINDOW(box), ToUtf8(captionCp936).c_str());
  if (!owner) gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  // Blocks in GTK's own nested loop until the box is answered.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

// ---- controls ----------------------------------------------------------------------------

void SetChecked(Form* form, int id, bool checked) {
  Control* c = Find(form, id);
  // Only checks and radios are toggle buttons; plain buttons are ignored. Turning a radio on turns
  // its group's other radios off, all without commands.
  if (!c || !GTK_IS_TOGGLE_BUTTON(c->widget)) return;
  Quiet q;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->widget), checked);
}

bool IsChecked(Form* form, int id) {
  Control* c = Find(form, id);
  return c && GTK_IS_TOGGLE_BUTTON(c->widget) &&
         gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->widget));
}

void SetText(Form* form, int id, const std::string& textCp936) {
  Control* c = Find(form, id);
  if (!c) return;
  const std::string utf8 = plat::Cp936ToUtf8(textCp936.data(), textCp936.size());
  Quiet q;
  switch (c->kind) {
    case ControlKind::kEdit:
      gtk_entry_set_text(GTK_ENTRY(c->widget), utf8.c_str());
      c->hasGiven = true;
      c->givenCp936 = textCp936;
      // Read back from the entry, so GetText compares against what GTK actually holds.
      c->givenUtf8 = gtk_entry_get_text(GTK_ENTRY(c->widget));
      break;
    case ControlKind::kLabel:
      gtk_label_set_text(GTK_LABEL(c->widget), utf8.c_str());
      break;
    case ControlKind::kGroupBox:
      gtk_frame_set_label(GTK_FRAME(c->widget), utf8.c_str());
      break;
    case ControlKind::kButton:
    case ControlKind::kRadio:
    case ControlKind::kCheck:
      gtk_button_set_label(GTK_BUTTON(c->widget), utf8.c_str());
      break;
    default:
      break;
  }
}

// Only edits and labels have readable text; every other kind returns empty.
std::string GetText(Form* form, int id) {
  Control* c = Find(form, id);
  if (!c) return std::string();
  switch (c->kind) {
    case ControlKind::kEdit: {
      const char* shown = gtk_entry_get_text(GTK_ENTRY(c->widget));
      if (c->hasGiven && c->givenUtf8 == shown) return c->givenCp936;
      return plat::Utf8ToCp936(shown);
    }
    case ControlKind::kLabel:
      return plat::Utf8ToCp936(gtk_label_get_text(GTK_LABEL(c->widget)));
    default:
      return std::string();
  }
}

void SetTrackBarRange(Form* form, int id, int min, int max) {
  Control* c = Find(form, id);
  // An empty or reversed range, such as 5 to 5, is ignored.
  if (!c || c->kind != ControlKind::kTrackBar || min >= max) return;
  Quiet q;
  gtk_range_set_range(GTK_RANGE(c->widget), min, max);
}

void SetTrackBarPos(Form* form, int id, int pos) {
  Control* c = Find(form, id);
  if (!c || c->kind != ControlKind::kTrackBar) return;
  Quiet q;
  // GTK clamps pos into the current range.
  gtk_range_set_value(GTK_RANGE(c->widget), pos);
}

int GetTrackBarPos(Form* form, int id) {
  Control* c = Find(form, id);
  if (!c || c->kind != ControlKind::kTrackBar) return 0;
  // Rounds to the nearest integer, with halves going away from zero: 2.5 gives 3.
  return int(std::lround(gtk_range_get_value(GTK_RANGE(c->widget))));
}

void ListReset(Form* form, int id) {
  Control* c = Find(form, id);
  if (c && c->rows) gtk_list_store_clear(c->rows);
}

void ListAdd(Form* form, int id, const std::string& textCp936) {
  Control* c = Find(form, id);
  if (!c || !c->rows) return;
  GtkTreeIter it;
  gtk_list_store_append(c->rows, &it);
  const std::string utf8 = plat::Cp936ToUtf8(textCp936.data(), textCp936.size());
  gtk_list_store_set(c->rows, &it, 0, utf8.c_str(), -1);
}

void ListDelete(Form* form, int id, int index) {
  Control* c = Find(form, id);
  GtkTreeIter it;
  // An index past the last row finds no child, so nothing is removed.
  if (!c || !c->rows || index < 0 ||
      !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(c->rows), &it, nullptr, index))
    return;
  gtk_list_store_remove(c->rows, &it);
}

int ListGetSelection(Form* form, int id) {
  Control* c = Find(form, id);
  if (!c || !c->rows) return -1;
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(c->inner));
  GtkTreeModel* model = nullptr;
  GtkTreeIter it;
  // Returns -1 when no row is selected.
  if (!gtk_tree_selection_get_selected(sel, &model, &it)) return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &it);
  // The store is a flat list, so the path has one index, which is the row number.
  int index = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return index;
}

int ListGetCount(Form* form, int id) {
  Control* c = Find(form, id);
  if (!c || !c->rows) return 0;
  return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(c->rows), nullptr);
}

std::string ListGetText(Form* form, int id, int index) {
  Control* c = Find(form, id);
  GtkTreeIter it;
  if (!c || !c->rows || index < 0 ||
      !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(c->rows), &it, nullptr, index))
    return std::string();
  gchar* text = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(c->rows), &it, 0, &text, -1);
  std::string out = plat::Utf8ToCp936(text ? text : "");
  g_free(text);
  return out;
}

void SetEnabled(Form* form, int id, bool enabled) {
  Control* c = Find(form, id);
  if (c) gtk_widget_set_sensitive(c->widget, enabled);
}

bool IsEnabled(Form* form, int id) {
  Control* c = Find(form, id);
  // Also false while a parent, such as the whole window, is insensitive.
  return c && gtk_widget_is_sensitive(c->widget);
}

// Labels and group boxes keep their look, while every other control and each tab label follow
// enabled. Enabling turns every such control sensitive again, including ones SetEnabled turned
// off. locked makes SwallowWhileLocked eat tab clicks and keys.
void SetWindowEnabled(Window* window, bool enabled) {
  if (!window || window->destroyed) return;
  for (auto& page : window->pages) {
    for (auto& c : page->controls)
      if (c->kind != ControlKind::kLabel && c->kind != ControlKind::kGroupBox)
        gtk_widget_set_sensitive(c->widget, enabled);
    GtkWidget* tab = gtk_notebook_get_tab_label(GTK_NOTEBOOK(window->notebook), page->fixed);
    if (tab) gtk_widget_set_sensitive(tab, enabled);
  }
  window->locked = !enabled;
}

unsigned AddTimer(uint32_t ms, bool (*proc)(void* context), void* context) {
  if (!proc) return 0;
  // Returns the GLib source id, or 0 when proc is null. The callback stops the timer by returning
  // false.
  return g_timeout_add_full(G_PRIORITY_DEFAULT, ms, OnTimer, new Timer{proc, context}, FreeTimer);
}

void RemoveTimer(unsigned timer) {
  if (timer) g_source_remove(timer);
}

// ---- test hooks --------------------------------------------------------------------------

void SetMessageBoxHookForTests(void (*hook)(const char*, const char*)) { g_messageHook = hook; }

void SetDialogHookForTests(void (*hook)(Form*, void*), void* context) {
  g_dialogHook = hook;
  g_dialogHookContext = context;
}

// Emits clicked as a user click would, outside any Quiet, so OnClicked, or a check's toggled
// handler, sends its command. Fails on insensitive controls.
bool ClickForTests(Form* form, int id) {
  Control* c = Find(form, id);
  if (!c || !GTK_IS_BUTTON(c->widget) || !gtk_widget_is_sensitive(c->widget)) return false;
  gtk_button_clicked(GTK_BUTTON(c->widget));
  return true;
}

bool TypeForTests(Form* form, int id, const char* utf8) {
  Control* c = Find(form, id);
  if (!c || c->kind != ControlKind::kEdit || !gtk_widget_is_sensitive(c->widget)) return false;
  GtkEditable* e = GTK_EDITABLE(c->widget);
  // The insertion runs through OnInsertText like typing, so dropped characters and the limit
  // apply. The result is true even if everything was dropped.
  gtk_editable_delete_text(e, 0, -1);
  gint pos = 0;
  gtk_editable_insert_text(e, utf8, -1, &pos);
  return true;
}

bool SelectRowForTests(Form* form, int id, int row) {
  Control* c = Find(form, id);
  // Valid rows run from 0 to the count minus one.
  if (!c || !c->rows || row < 0 || row >= ListGetCount(form, id)) return false;
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(c->inner)), path);
  gtk_tree_path_free(path);
  return true;
}

bool MoveTrackBarForTests(Form* form, int id, int pos) {
  Control* c = Find(form, id);
  if (!c || c->kind != ControlKind::kTrackBar || !gtk_widget_is_sensitive(c->widget)) return false;
  // A track bar has no handler, so this only moves the value.
  gtk_range_set_value(GTK_RANGE(c->widget), pos);
  return true;
}

bool SelectTabForTests(Window* window, int page) {
  if (!window || window->destroyed || page < 0 || size_t(page) >= window->pages.size())
    return false;
  gtk_notebook_set_current_page(GTK_NOTEBOOK(window->notebook), page);
  return true;
}

// Drains pending events, waits for the display server, and sleeps 2 ms, repeating until ms have
// passed. ms 0 still gives one pass and a final drain.
void RunEventsForTests(uint32_t ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    gdk_display_sync(gdk_display_get_default());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

bool GrabWindowForTests(Window* window, std::string* rgb, int* width, int* height) {
  if (!window || window->destroyed) return false;
  GdkWindow* w = gtk_widget_get_window(window->window);
  if (!w) return false;
  const int ww = gdk_window_get_width(w), wh = gdk_window_get_height(w);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(w, 0, 0, ww, wh);
  if (!pb) return false;
  const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  // The output is packed RGB without the pixbuf's row padding or alpha. Pixel x=2, y=1 in a
  // 10-wide window starts at (1*10+2)*3 = 36.
  rgb->resize(size_t(ww) * size_t(wh) * 3);
  for (int y = 0; y < wh; ++y)
    for (int x = 0; x < ww; ++x)
      for (int k = 0; k < 3; ++k)
        (*rgb)[(size_t(y) * size_t(ww) + size_t(x)) * 3 + size_t(k)] =
            char(px[y * stride + x * channels + k]);
  *width = ww;
  *height = wh;
  g_object_unref(pb);
  return true;
}

bool SaveWindowPngForTests(Window* window, const char* path) {
  if (!window || window->destroyed) return false;
  GdkWindow* w = gtk_widget_get_window(window->window);
  if (!w) return false;
  // Saves the whole window as it is currently drawn, at its current size.
  GdkPixbuf* pb =
      gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
  if (!pb) return false;
  const bool ok = gdk_pixbuf_save(pb, path, "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

bool GetControlRectForTests(Form* form, int id, int* x, int* y, int* width, int* height) {
  Control* c = Find(form, id);
  // A dialog also needs a live parent window here, since form->window is tested for both kinds.
  if (!c || !form->window || form->window->destroyed) return false;
  GtkWidget* top = form->dialog ? form->dialog : form->window->window;
  GtkAllocation a;
  gtk_widget_get_allocation(c->widget, &a);
  // Coordinates are relative to the top-level window or dialog the control sits in.
  if (!gtk_widget_translate_coordinates(c->widget, top, 0, 0, x, y)) return false;
  *width = a.width;
  *height = a.height;
  return true;
}

std::string GetShownTextForTests(Form* form, int id) {
  Control* c = Find(form, id);
  if (!c || c->kind != ControlKind::kEdit) return std::string();
  // Returns the UTF-8 text as shown, without the conversion GetText does.
  return gtk_entry_get_text(GTK_ENTRY(c->widget));
}

bool WindowExistsForTests(Window* window) { return window && !window->destroyed; }

}  // namespace plat::ui
