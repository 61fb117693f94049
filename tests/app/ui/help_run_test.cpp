// The program's help with its bundled help file: every way the program opens
// a topic (Help > Help, F1 in the main window, the help menu's contents) and
// every topic the file links to finds its topic, and the help window opens
// over the main window.
#include "../runapp.h"

#include "ui/menus.h"
#include "xvt/xvthelp.h"
#include "xvt/xvtrec.h"

#include <QWidget>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace {

/* The topic numbers the bundled help file links to. */
std::set<long> linked_topics() {
    std::ifstream in(std::string(KEL_SOURCE_DIR) + "/resources/help/kelgui.hlp");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<long> out;
    const std::regex link("href=\"topic:([0-9]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator();
         ++it)
        out.insert(std::stol((*it)[1].str()));
    return out;
}

/* An event reaching the main window through the toolkit, so that the
 * program's help hook sees it first. */
void send_to_main(xvt_event ev) {
    xvtrec_send(tool_window_get(TW_MAIN)->window, &ev);
}

TEST_F(Run, EveryHelpTopicTheProgramOpensIsInTheBundledFile) {
    const std::set<long> links = linked_topics();
    ASSERT_GE(links.size(), 3u);
    struct Way {
        const char* what;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"Help > Help", [] { menu_command(M_HELP_HELP); }},
        {"F1 in the main window",
         [] {
             xvt_event ev{};
             ev.type = XVT_E_HELP;
             ev.v.help.obj = tool_window_get(TW_MAIN)->window;
             send_to_main(ev);
         }},
        {"help menu: contents",
         [] {
             xvt_event ev{};
             ev.type = XVT_E_COMMAND;
             ev.v.cmd.tag = XVT_HELP_MENU_CONTENTS;
             send_to_main(ev);
         }},
    };
    std::vector<std::string> failures;
    QPoint help_centre, main_centre;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        quit_set_requested(1);
        for (const Way& w : ways) {
            xvt_help_file h = xvthelp_current();
            if (h != nullptr) xvt_help_display_topic(h, *links.begin());  // away from the contents
            w.open();
            h = xvthelp_current();
            if (h == nullptr || xvthelp_shown_topic(h) != 32006)
                failures.push_back(std::string(w.what) + ": the contents topic is not shown");
        }
        xvt_help_file h = xvthelp_current();
        if (h == nullptr) return;
        for (long n : links)
            if (!xvt_help_display_topic(h, n))
                failures.push_back("topic " + std::to_string(n) + " is linked but missing");
        help_centre = xvthelp_window(h)->frameGeometry().center();
        main_centre = xvtrec_get(tool_window_get(TW_MAIN)->window)->top->frameGeometry().center();
    };
    run({"kelgui"});
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    // No window manager on the test display: the windows stand where placed.
    EXPECT_NEAR(help_centre.x(), main_centre.x(), 24);
    EXPECT_NEAR(help_centre.y(), main_centre.y(), 24);
    // The bundled file was read as it is: nothing asked for another one.
    for (int i = 0; i < xvt_responder_record_count(); ++i) {
        const xvt_resp_record* r = xvt_responder_record(i);
        if (r->kind == XVT_RESP_FILE_OPEN || std::strstr(r->text, "help file") != nullptr)
            ADD_FAILURE() << "unexpected dialog: " << r->text;
    }
}

}  // namespace
