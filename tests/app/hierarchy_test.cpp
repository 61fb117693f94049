// Links between Objects: the cycle test, attaching and detaching on entities
// and on engine objects with their warnings, the engine links that mirror
// the entity lists, the commands on the selection, and the engine-only
// unlinking around scaling.
#include "apptest.h"

#include "model/hierarchy.h"
#include "model/object.h"

#include "../lattice_cases.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

// Compared whole, trailing newline included, so a test that counts this warning also pins its
// exact wording.
const char* const CYCLE = "you can't attach an object to its self (even via other objects)\n";

// Fixture that names Objects by single letters. The map holds plain pointers and takes no part in
// deleting the Objects, so a test that calls objects_delete_all must also clear objs before it
// makes new blocks.
class Hierarchy : public UniverseTest {
  protected:
    void SetUp() override {
        UniverseTest::SetUp();
        make(KIND_ENVIRONMENT, "environment");
        app_set_verbose(0);
    }
    void TearDown() override {
        // Undoes what HierarchySelection::SetUp switches on, since that class has no TearDown of
        // its own. It runs before the base class takes the rest down.
        workspace_set_pick_many(0);
        UniverseTest::TearDown();
    }
    /* A block Object, each one further along x so none overlaps. */
    object_entity* block(const char* name) {
        ZIZobject* node = ZIZobject_newblock(2, 2, 2, 0, 0);
        // Blocks land at x = 0, 10, 20 and so on. The counter runs on when a table test deletes
        // its Objects, so a second case after four blocks starts at x = 40.
        const float at[3] = {10.0f * (float)made++, 0, 0};
        ZIZobject_setposition(node, at);
        return object_new(node, "", name, nullptr, 0, 0, 0);
    }
    /* Blocks named by the letters of names, found again by letter. */
    void blocks(const char* names) {
        // The letter serves as both the Object's name and its key. A letter given twice would
        // leave two Objects of one name, with only the later one in the map.
        for (const char* c = names; *c != '\0'; ++c) {
            char name[2] = {*c, '\0'};
            objs[*c] = block(name);
        }
    }
    // at() throws for a letter that blocks() was not given, where operator[] would quietly insert
    // a null pointer.
    object_entity* o(char c) { return objs.at(c); }
    entity_rec* e(char c) { return &objs.at(c)->head; }
    int made = 0;
    std::map<char, object_entity*> objs;
};

// The reverse of taking &obj->head. The cast holds only while head is the first member of
// object_entity, and only for an entity that really is an Object.
object_entity* object_of(entity_rec* e) {
    return (object_entity*)e;
}

/* How often the list holds e (0 for a null list). */
int entries(list* l, const entity_rec* e) {
    // Entries are matched by pointer and duplicates are counted, which lets the tests tell a link
    // recorded twice from one recorded once.
    int n = 0;
    if (l != nullptr)
        for (list_node* k = list_first(l); k != nullptr; k = list_next(l, k))
            if (k->data == e) ++n;
    return n;
}

/* How far the child moves when the parent is moved 10 along x: 10 while
 * the engine links them, 0 when not. The parent is moved back. */
float follows(object_entity* parent, object_entity* child) {
    // Only x is compared. Linked results are checked with a tolerance because the positions are
    // float sums, while an unlinked child is not touched at all and can be compared with exactly
    // 0.
    float before[3], after[3];
    ZIZobject_getposition(child->head.node, before);
    const float step[3] = {10, 0, 0};
    const float back[3] = {-10, 0, 0};
    ZIZobject_translate(parent->head.node, step, 1);
    // The child has to be read before the parent goes back, or the two moves would cancel and
    // every pair would look unlinked.
    ZIZobject_getposition(child->head.node, after);
    ZIZobject_translate(parent->head.node, back, 1);
    return after[0] - before[0];
}

// Counts the warnings gathered since the last xvt_responder_clear, so a test that expects an exact
// number clears first when earlier steps may have warned.
int warnings_of(const std::string& text) {
    int n = 0;
    for (const std::string& s : dialogs_of(XVT_RESP_WARNING))
        if (s == text) ++n;
    return n;
}

TEST_F(Hierarchy, CycleTable) {
    struct Case {
        const char* what;
        const char* links;  // pairs parent, child
        char parent, child; // the refused attach
    };
    // In each row the refused link would close a loop. For the diamond, A-B, A-C, B-D and C-D are
    // made first, and D over A would then lead back to A by two ways.
    const Case cases[] = {
        {"self", "", 'A', 'A'},
        {"pair", "AB", 'B', 'A'},
        {"chain", "ABBCCD", 'D', 'A'},
        {"diamond", "ABACBDCD", 'D', 'A'},
    };
    // Every row runs through both entry points, the one that takes entities and the one that takes
    // engine nodes, and both must refuse alike.
    for (bool through_entities : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (through_entities ? " (entities)" : " (engine)"));
            objects_delete_all();
            // The pointers in the map died with the Objects, so they go before blocks() fills it
            // again.
            objs.clear();
            xvt_responder_clear();
            blocks("ABCD");
            for (const char* l = c.links; *l != '\0'; l += 2)
                ASSERT_TRUE(object_attach_checked(e(l[0]), e(l[1])));
            EXPECT_EQ(warnings_of(CYCLE), 0) << "the links before the refusal are sound";

            // Either list may still be null here, which list_count has to count as 0. The sum then
            // shows a half-made link on either side.
            const int before = list_count(o(c.parent)->children) + list_count(o(c.child)->parents);
            // This local hides the fixture's block counter of the same name until the end of the
            // loop body.
            bool made = through_entities ? object_attach_checked(e(c.parent), e(c.child))
                                         : object_attach(o(c.parent)->head.node, o(c.child)->head.node);
            EXPECT_FALSE(made);
            EXPECT_EQ(warnings_of(CYCLE), 1);
            EXPECT_EQ(entries(o(c.parent)->children, e(c.child)), 0);
            EXPECT_EQ(list_count(o(c.parent)->children) + list_count(o(c.child)->parents), before);
            // The self case is left out because an Object moved by 10 has moved by 10 itself, link
            // or no link.
            if (c.parent != c.child) {
                EXPECT_EQ(follows(o(c.parent), o(c.child)), 0.0f);
            }
        }
    }
}

TEST_F(Hierarchy, DescendantsAndTheDiamond) {
    blocks("ABCD");
    for (const char* l = "ABACBDCD"; *l != '\0'; l += 2) ASSERT_TRUE(object_attach_checked(e(l[0]), e(l[1])));
    // The first argument is the possible ancestor, the second the possible descendant. Siblings
    // such as B and C count as unrelated, and a null ancestor gives false.
    EXPECT_TRUE(object_is_descendant(e('A'), e('D')));
    EXPECT_TRUE(object_is_descendant(e('B'), e('D')));
    EXPECT_FALSE(object_is_descendant(e('D'), e('A')));
    EXPECT_FALSE(object_is_descendant(e('B'), e('C')));
    EXPECT_FALSE(object_is_descendant(nullptr, e('A')));
    // D has two parents; each moves it.
    EXPECT_EQ(list_count(o('D')->parents), 2);
    EXPECT_NEAR(follows(o('B'), o('D')), 10.0f, 1e-3f);
    EXPECT_NEAR(follows(o('C'), o('D')), 10.0f, 1e-3f);
    // A reaches D through both B and C. The test asks only that D moves, and leaves open how far
    // two chains carry it.
    EXPECT_GT(follows(o('A'), o('D')), 0.0f) << "through its chains";
    EXPECT_EQ(follows(o('D'), o('A')), 0.0f);
}

// A lattice of 60 levels, two Objects a level, each the child of both
// Objects of the level above, linked from the bottom up: the cycle test of
// every link meets the whole lattice below the child, reached by 2^depth
// chains. A test that followed every chain never ended here (28 levels took
// seconds, each four more ten times longer); the search looks into each
// Object at most once a side, which the visit count shows.
TEST_F(Hierarchy, CycleTestOnALatticeOfManyParentsLooksAtEachObjectOnce) {
    const int levels = LATTICE_LEVELS;
    std::vector<std::array<entity_rec*, 2>> at(levels);
    // Level 0 is the top and the second index is the side, so the names run l0a, l0b, l1a and so
    // on. The letter map is not used here.
    for (int l = 0; l < levels; ++l)
        for (int s = 0; s < 2; ++s)
            at[l][s] = &block(("l" + std::to_string(l) + (s == 0 ? "a" : "b")).c_str())->head;
    // Four links join each pair of neighbouring levels: with 60 levels that is 59 * 4 = 236
    // attaches, each with its own cycle test.
    for (int l = levels - 2; l >= 0; --l)
        for (entity_rec* parent : at[l])
            for (entity_rec* child : at[l + 1]) ASSERT_TRUE(object_attach_checked(parent, child));
    EXPECT_EQ(warnings_of(CYCLE), 0);

    // The top has nothing above it: the search up from it ends at once.
    int visits = -1;
    EXPECT_FALSE(object_is_descendant(at[0][0], at[0][1], &visits));
    EXPECT_LE(visits, 4);
    // Between the middle levels both ways are long; no Object is looked
    // into twice on a side.
    EXPECT_FALSE(object_is_descendant(at[30][0], at[29][1], &visits));
    // Below level 30 lie levels 31 to 59 and above level 29 lie levels 0 to 28, 29 levels or 58
    // Objects either way. A sure "no" needs at least one side searched to its end.
    EXPECT_GE(visits, 2 * 29);
    // The lattice has 2 * levels Objects and each may be looked into once from either side, so 60
    // levels allow 240 visits.
    EXPECT_LE(visits, 2 * (2 * levels));

    for (const lattice_link& c : LATTICE_LINKS) {
        SCOPED_TRACE(c.what);
        xvt_responder_clear();
        entity_rec* parent = at[c.parent_level][c.parent_side];
        entity_rec* child = at[c.child_level][c.child_side];
        // Reset to a value no count can have, so a call that left it unwritten would fail the
        // lower bound below.
        visits = -1;
        // The arguments are swapped on purpose: a link may be made exactly when the parent is not
        // already below the child.
        EXPECT_EQ(object_is_descendant(child, parent, &visits), !c.made);
        EXPECT_GE(visits, 1);
        EXPECT_LE(visits, 2 * (2 * levels)) << "each Object at most once a side";
        EXPECT_EQ(object_attach_checked(parent, child), c.made);
        EXPECT_EQ(warnings_of(CYCLE), c.made ? 0 : 1);
        // This needs links that the lattice does not hold yet, as repeated attaches add entries.
        // Links made here stay for the later rows.
        EXPECT_EQ(entries(object_of(parent)->children, child), c.made ? 1 : 0);
        EXPECT_EQ(entries(object_of(child)->parents, parent), c.made ? 1 : 0);
    }
}

TEST_F(Hierarchy, AttachRecordsBothSidesNamesTheListsAndMarksModified) {
    blocks("PK");
    // Cleared after the blocks are made, so that a flag found set below comes from the attach.
    o('P')->head.modified = 0;
    o('K')->head.modified = 0;
    StdoutCapture out;
    ASSERT_TRUE(object_attach_checked(e('P'), e('K')));
    EXPECT_NE(out.take().find("Message: attaching object 'K' ,as a child, to object 'P'\n"),
              std::string::npos);
    ASSERT_NE(o('P')->children, nullptr);
    ASSERT_NE(o('K')->parents, nullptr);
    EXPECT_STREQ(o('P')->children->name, "P_children");
    EXPECT_STREQ(o('K')->parents->name, "K_parents");
    // A list exists only once it has an entry, so the unused side of each Object stays null.
    EXPECT_EQ(o('P')->parents, nullptr);
    EXPECT_EQ(o('K')->children, nullptr);
    EXPECT_TRUE(o('P')->head.modified && o('K')->head.modified);
    EXPECT_NEAR(follows(o('P'), o('K')), 10.0f, 1e-3f);
    EXPECT_EQ(follows(o('K'), o('P')), 0.0f);
}

TEST_F(Hierarchy, ObjectsWithTheLongestNamesStillLink) {
    const std::string parent(39, 'p'), child(39, 'k');
    object_entity* p = block(parent.c_str());
    object_entity* k = block(child.c_str());
    ASSERT_TRUE(object_attach_checked(&p->head, &k->head));
    ASSERT_NE(p->children, nullptr);
    ASSERT_NE(k->parents, nullptr);
    // The full name would take 39 + 9 = 48 characters. The expected text is cut to LIST_NAME_MAX -
    // 1, which leaves room for the terminator.
    EXPECT_EQ(std::string(p->children->name), (parent + "_children").substr(0, LIST_NAME_MAX - 1));
    EXPECT_NEAR(follows(p, k), 10.0f, 1e-3f);
    hierarchy_detach(&p->head, &k->head);
    EXPECT_EQ(p->children, nullptr);
    EXPECT_EQ(k->parents, nullptr);
}

TEST_F(Hierarchy, DetachWarningsInTheirOrder) {
    struct Case {
        const char* what;
        const char* links;
        const char* warning;
    };
    // P and K are detached; X and Y give them links of their own.
    const Case cases[] = {
        {"parent without children", "XK", "object 'P' has no children\n"},
        {"child without parents", "PX", "object 'K' has no parents\n"},
        {"not a child", "PXYK", "object 'K' is not a child of object 'P'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        objects_delete_all();
        objs.clear();
        xvt_responder_clear();
        blocks("PKXY");
        for (const char* l = c.links; *l != '\0'; l += 2) ASSERT_TRUE(object_attach_checked(e(l[0]), e(l[1])));
        hierarchy_detach(e('P'), e('K'));
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{c.warning});
        // Each link puts one entry in one of the two lists counted. "PXYK" is two links: X among
        // P's children and Y among K's parents.
        EXPECT_EQ(list_count(o('P')->children) + list_count(o('K')->parents),
                  (int)std::strlen(c.links) / 2)
            << "nothing removed";
    }
}

TEST_F(Hierarchy, ALinkKnownToOneSideOnlyIsRefusedAndDoesNotHangTheSideWalks) {
    blocks("PKY");
    ASSERT_TRUE(object_attach_checked(e('P'), e('K')));
    // Y keeps K's parent list filled once P is taken out, so the detach gets past the "has no
    // parents" check to the one meant here.
    ASSERT_TRUE(object_attach_checked(e('Y'), e('K')));
    // K forgets P while P still lists K.
    list_remove(o('K')->parents, list_find(o('K')->parents, e('P')), false);
    xvt_responder_clear();
    hierarchy_detach(e('P'), e('K'));
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{"object 'P' is not a parent of object 'K'\n"});
    EXPECT_EQ(entries(o('P')->children, e('K')), 1);

    hierarchy_detach_children(e('P'));
    EXPECT_EQ(o('P')->children, nullptr) << "the stale entry is dropped, not met forever";
    EXPECT_EQ(entries(o('K')->parents, e('Y')), 1) << "K's real link stays";
}

TEST_F(Hierarchy, AttachingTwiceRecordsTwoEntriesAndOneDetachRemovesOne) {
    blocks("PK");
    ASSERT_TRUE(object_attach_checked(e('P'), e('K')));
    ASSERT_TRUE(object_attach_checked(e('P'), e('K')));
    EXPECT_EQ(entries(o('P')->children, e('K')), 2);
    EXPECT_EQ(entries(o('K')->parents, e('P')), 2);
    EXPECT_NEAR(follows(o('P'), o('K')), 10.0f, 1e-3f) << "moved once, not twice";

    hierarchy_detach(e('P'), e('K'));
    EXPECT_EQ(entries(o('P')->children, e('K')), 1);
    EXPECT_EQ(entries(o('K')->parents, e('P')), 1);
    EXPECT_NEAR(follows(o('P'), o('K')), 10.0f, 1e-3f) << "the remaining entry keeps the engine link";

    // The last entry goes through the engine-node call, which must empty both lists and drop the
    // engine link just as the entity call would.
    object_detach(o('P')->head.node, o('K')->head.node);
    EXPECT_EQ(o('P')->children, nullptr);
    EXPECT_EQ(o('K')->parents, nullptr);
    EXPECT_EQ(follows(o('P'), o('K')), 0.0f);
}

TEST_F(Hierarchy, RemoveAllLinksOnTwoParentsAndThreeChildren) {
    blocks("XABcde");
    for (char p : {'A', 'B'}) ASSERT_TRUE(object_attach_checked(e(p), e('X')));
    for (char k : {'c', 'd', 'e'}) ASSERT_TRUE(object_attach_checked(e('X'), e(k)));
    xvt_responder_clear();
    StdoutCapture out;
    hierarchy_remove_links(e('X'));
    const std::string text = out.take();
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());
    std::size_t lines = 0;
    // Only the parent side prints this wording, so A and B give two lines; the three children are
    // reported with "detaching child object" instead.
    for (std::size_t at = text.find("Message: detaching object 'X' from object '"); at != std::string::npos;
         at = text.find("Message: detaching object 'X' from object '", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_NE(text.find("Message: detaching object 'X' from object 'A'....\n"), std::string::npos);
    EXPECT_NE(text.find("Message: detaching child object 'e' from parent object 'X'\n"), std::string::npos);
    EXPECT_EQ(o('X')->parents, nullptr);
    EXPECT_EQ(o('X')->children, nullptr);
    for (char c : {'A', 'B'}) EXPECT_EQ(o(c)->children, nullptr) << c;
    for (char c : {'c', 'd', 'e'}) {
        EXPECT_EQ(o(c)->parents, nullptr) << c;
        EXPECT_EQ(follows(o('X'), o(c)), 0.0f) << c;
    }
    EXPECT_EQ(follows(o('A'), o('X')), 0.0f);

    // Nothing left: each side says so on a message line.
    StdoutCapture again;
    hierarchy_detach_parents(e('X'));
    hierarchy_detach_children(e('X'));
    const std::string none = again.take();
    EXPECT_NE(none.find("Message: object 'X' has no parents\n"), std::string::npos);
    EXPECT_NE(none.find("Message: object 'X' has no children\n"), std::string::npos);
}

TEST_F(Hierarchy, EngineSideDetachesWarnOnAnEmptySide) {
    blocks("PK");
    xvt_responder_clear();
    // The calls that take engine nodes report an empty side as a warning dialog, where
    // hierarchy_detach_parents and hierarchy_detach_children print a message line.
    object_detach_parents(o('K')->head.node);
    object_detach_children(o('P')->head.node);
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              (std::vector<std::string>{"object 'K' has no parents\n", "object 'P' has no children\n"}));
    // A node no Object owns links nothing.
    ZIZobject* stray = ZIZobject_newblock(1, 1, 1, 0, 0);
    EXPECT_FALSE(object_attach(stray, o('K')->head.node));
    EXPECT_EQ(o('K')->parents, nullptr);
    // No Object owns this node, so the test deletes it itself.
    ZIZobject_delete(stray);
}

TEST_F(Hierarchy, DeletingEitherEndTakesItsLinksAlong) {
    blocks("PKQ");
    ASSERT_TRUE(object_attach_checked(e('P'), e('K')));
    ASSERT_TRUE(object_attach_checked(e('K'), e('Q')));
    xvt_responder_clear();
    // K's pointer in the map is dead from here on, so the checks below use P and Q only.
    e('K')->ops->op_delete(e('K'));
    EXPECT_EQ(o('P')->children, nullptr);
    EXPECT_EQ(o('Q')->parents, nullptr);
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());
    EXPECT_EQ(follows(o('P'), o('Q')), 0.0f);
}

TEST_F(Hierarchy, ScalingActsOnTheObjectAloneAndKeepsItsLinks) {
    blocks("PKC");
    ASSERT_TRUE(object_attach_checked(e('P'), e('K')));
    ASSERT_TRUE(object_attach_checked(e('K'), e('C')));
    // Radii are taken before the scaling. If a neighbour were still linked while K doubles, its
    // radius would change with it.
    const float radius_p = ZIZobject_getradius(o('P')->head.node);
    const float radius_c = ZIZobject_getradius(o('C')->head.node);
    const float twice[3] = {2, 2, 2};
    e('K')->ops->op_scale(e('K'), twice);
    EXPECT_NEAR(ZIZobject_getradius(o('C')->head.node), radius_c, 1e-3f) << "the child keeps its size";
    EXPECT_NEAR(ZIZobject_getradius(o('P')->head.node), radius_p, 1e-3f) << "the parent keeps its size";
    EXPECT_EQ(entries(o('P')->children, e('K')), 1);
    EXPECT_EQ(entries(o('K')->children, e('C')), 1);
    EXPECT_NEAR(follows(o('P'), o('K')), 10.0f, 1e-3f);
    EXPECT_NEAR(follows(o('K'), o('C')), 10.0f, 1e-3f);

    // A nested unlink is given back only by the outermost relink.
    entity_detach_children(e('K'));
    // Two unlinks need two relinks: after the first the child must still stand alone, and after
    // the second it follows again.
    entity_detach_children(e('K'));
    entity_reattach_children(e('K'));
    EXPECT_EQ(follows(o('K'), o('C')), 0.0f);
    entity_reattach_children(e('K'));
    EXPECT_NEAR(follows(o('K'), o('C')), 10.0f, 1e-3f);
}

class HierarchySelection : public Hierarchy {
  protected:
    void SetUp() override {
        Hierarchy::SetUp();
        workspace_set_pick_many(1);
    }
    /* Selects the letters in order: the last one is the primary. */
    void select(const char* letters) {
        for (const char* c = letters; *c != '\0'; ++c) selection_add(e(*c));
    }
};

TEST_F(HierarchySelection, AttachMakesEverySecondaryAChildOfThePrimary) {
    blocks("ABP");
    select("ABP");
    StdoutCapture out;
    hierarchy_attach_selected();
    const std::string text = out.take();
    EXPECT_EQ(entries(o('P')->children, e('A')), 1);
    EXPECT_EQ(entries(o('P')->children, e('B')), 1);
    EXPECT_NEAR(follows(o('P'), o('A')), 10.0f, 1e-3f);
    const char* lines[] = {
        "Message: found primary object - 'P' \n",
        "Message: found selected object - 'P' \n",
        "Message: found selected object - 'B' \n",
        "Message: found selected object - 'A' \n",
        "Message: attempting to attach object 'P' ,as a child, to object 'P'\n",
        "Message: attaching object 'B' ,as a child, to object 'P'\n",
        "Message: attaching object 'A' ,as a child, to object 'P'\n",
    };
    // Each search starts behind the line found before, so the order is checked too while other
    // output may stand between. A missing line leaves the start where it was, and the rest are
    // still looked for.
    std::size_t at = 0;
    for (const char* l : lines) {
        std::size_t found = text.find(l, at);
        EXPECT_NE(found, std::string::npos) << l;
        if (found != std::string::npos) at = found + 1;
    }
    // The newest secondary comes first among the children.
    EXPECT_EQ(list_first(o('P')->children)->data, e('B'));

    hierarchy_detach_selected();
    EXPECT_EQ(o('P')->children, nullptr);
    EXPECT_EQ(o('A')->parents, nullptr);
}

TEST_F(HierarchySelection, TheFirstRefusalEndsAttachAndKeepsTheLinksBefore) {
    blocks("ABCP");
    ASSERT_TRUE(object_attach_checked(e('B'), e('P')));  // B is P's parent
    select("ABCP");  // walked P, C, B, A
    xvt_responder_clear();
    // P itself is passed over, C is linked, and B is refused because P is already below it, which
    // stops the walk short of A.
    hierarchy_attach_selected();
    EXPECT_EQ(warnings_of(CYCLE), 1);
    EXPECT_EQ(entries(o('P')->children, e('C')), 1) << "made before the refusal";
    EXPECT_EQ(entries(o('P')->children, e('B')), 0);
    EXPECT_EQ(entries(o('P')->children, e('A')), 0) << "not reached";
}

TEST_F(HierarchySelection, WithoutAPrimaryObjectNothingHappens) {
    blocks("AB");
    entity_rec* light = make(KIND_LIGHT, "light1");
    select("AB");
    selection_add(light);  // the primary is not an Object
    StdoutCapture out;
    hierarchy_attach_selected();
    hierarchy_detach_selected();
    // Both commands must end before their first message, so even the "found" lines are absent.
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(o('B')->children, nullptr);
    selection_remove(light);
}

}  // namespace
