/* app/ui/edit.cpp: the confirmation loops of Edit > Delete, Copy, Cut and
 * Paste; see edit.h. */
#include "ui/edit.h"

#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include <cstdio>
#include <string>

// Runs the Edit commands over several entities, asking before each one until the user answers for
// all. Delete, Copy and Cut share run_loop, which walks the selection and takes its wording and
// operation slot from a loop_kind. Paste walks the clipboard copies in a loop of its own but asks
// through the same dialog. Answers are numbered by button: 1 does this one, 2 does this and the
// rest, 4 cancels, and anything else skips. Names A, B, C, D give "List: A,B,C,......", and no
// names give an empty text.
void edit_confirm_list_text(const char* const* names, int count, char* out, int size) {
    std::string t;
    for (int i = 0; i < count && i < 3; ++i) t += (i == 0 ? "List: " : ",") + std::string(names[i]);
    if (count > 3) t += ",......";
    str_copy(out, (std::size_t)size, t.c_str());
}

namespace {
// The format takes the kind name, the entity name and the list text, in that order. The slot is a
// pointer to member, so one loop can call a different operation of each entity's own table.
struct loop_kind {
    const char* format;
    const char* buttons[4];
    op_plain_fn entity_ops::*slot;
    bool deletes;
};
const loop_kind delete_loop = {"ENTITY DELETE\n\n Delete %s : %s?\n\n%s",
                               {"Delete", "Delete All", "Skip", "Cancel"}, &entity_ops::op_delete,
                               true};
const loop_kind copy_loop = {"ENTITY COPY\n\n Copy %s : %s?\n\n%s",
                             {"Copy", "Copy All", "Skip", "Cancel"}, &entity_ops::op_copy, false};
const loop_kind cut_loop = {"ENTITY CUT\n\n Cut %s : %s?\n\n%s",
                            {"Cut", "Cut All", "Skip", "Cancel"}, &entity_ops::op_cut, false};
const loop_kind paste_loop = {"ENTITY PASTE\n\n Paste %s : %s?\n\n%s",
                              {"Paste", "Paste All", "Skip", "Cancel"}, &entity_ops::op_paste,
                              false};

/* The list text of the selected entities that follow e. */
void following_list(entity_rec* e, char* out, int size) {
    // Three names are shown; a fourth is fetched just to tell that more follow.
    const char* names[4];
    int n = 0;
    for (entity_rec* f = selection_get_next(e, MASK_SELECTABLE); f != nullptr && n < 4;
         f = selection_get_next(f, MASK_SELECTABLE))
        names[n++] = f->name;
    edit_confirm_list_text(names, n, out, size);
}

/* Asks with the four buttons; 0 when the dialog was closed without one. */
s32 ask(const loop_kind& k, const char* kind_name, const char* name, const char* list) {
    char message[512];
    std::snprintf(message, sizeof message, k.format, kind_name, name, list);
    // The answer is reset before every question, so that a dialog closed
    // without a button can never repeat the previous answer.
    s32 answer = 0;
    confirm_dialog_open(k.buttons[0], k.buttons[1], k.buttons[2], k.buttons[3], message, &answer);
    return answer;
}

void run_loop(const loop_kind& k) {
    if (selection_get_next(nullptr, MASK_SELECTABLE) == nullptr) return;
    bool all = false;
    // Each round starts again from null instead of stepping on from e, because the operation may
    // have deleted e or changed the selection. The visited marks are what keep the loop from
    // meeting the same entity twice.
    for (entity_rec* e = selection_next_unvisited(nullptr, MASK_SELECTABLE); e != nullptr;
         e = selection_next_unvisited(nullptr, MASK_SELECTABLE)) {
        op_plain_fn fn = e->ops->*k.slot;
        // A kind without this operation is passed over without a question.
        if (fn == nullptr) continue;
        if (!all) {
            char list[256];
            following_list(e, list, sizeof list);
            s32 answer = ask(k, entity_kind_name((s32)e->kind), e->name, list);
            // Cancel stops the loop but undoes nothing already done. The visited marks are cleared
            // so that the next command sees the whole selection again.
            if (answer == 4) {
                selection_reset_visited();
                return;
            }
            // Skip and a dialog closed without a button both end here, leaving the entity alone.
            if (answer != 1 && answer != 2) continue;
            if (answer == 2) all = true;
        }
        fn(e);
        if (k.deletes) {
            tool_windows_set_changed(1);
            entity_set_modified(nullptr, 1, REFRESH_MAIN);
        }
    }
}
}  // namespace

void edit_delete_confirm() {
    run_loop(delete_loop);
}

void edit_copy_confirm() {
    // The old copies go before the first question, so they are lost even when nothing is selected
    // or the user cancels.
    entity_delete_by_kind(KIND_CLIPBOARD_COPY);
    run_loop(copy_loop);
}

void edit_cut_confirm() {
    entity_delete_by_kind(KIND_CLIPBOARD_COPY);
    run_loop(cut_loop);
}

void edit_paste_confirm() {
    int n = 0;
    for (entity_rec* c = entity_get_next(nullptr, KIND_CLIPBOARD_COPY); c != nullptr;
         c = entity_get_next(c, KIND_CLIPBOARD_COPY))
        ++n;
    if (n == 0) return;
    // The copies are noted in an array before any paste runs, so entities made by pasting cannot
    // disturb the walk.
    entity_rec** copies =
        (entity_rec**)wzmalloc(sizeof(entity_rec*) * (std::size_t)n, "select", __LINE__);
    if (copies == nullptr) return;
    int i = 0;
    for (entity_rec* c = entity_get_next(nullptr, KIND_CLIPBOARD_COPY); c != nullptr && i < n;
         c = entity_get_next(c, KIND_CLIPBOARD_COPY))
        copies[i++] = c;
    // Starting with all set is what silences the questions when Verbose is off.
    bool all = !app_verbose();
    for (int k = 0; k < i; ++k) {
        entity_rec* c = copies[k];
        if (c->ops->op_paste == nullptr) continue;
        if (!all) {
            const char* names[4];
            int m = 0;
            for (int j = k + 1; j < i && m < 4; ++j) names[m++] = copies[j]->name;
            char list[256];
            edit_confirm_list_text(names, m, list, sizeof list);
            // The base kind is named here, as the copy was itself found under the clipboard kind.
            s32 answer = ask(paste_loop, entity_kind_name((s32)c->base_kind), c->name, list);
            // This leaves by break, not return, so that the array is still freed below.
            if (answer == 4) break;
            if (answer != 1 && answer != 2) continue;
            if (answer == 2) all = true;
        }
        c->ops->op_paste(c);
        tool_windows_set_changed(1);
    }
    wzfree(copies);
}
