/* core/group.cpp: object groups, sets of objects loaded and saved together.
 *
 * A group owns its member nodes, never the objects. Invariant: an object is
 * a member of group g exactly when its back pointer (ZIZobject::group) is g,
 * and then it has exactly one member node in g. Every member's flag is 1
 * (the walkers only return members with flag 1).
 */
#include "core/group.h"

#include "core/lists.h"
#include "core/modelio.h"
#include "ziz/lists.h"
#include "ziz/object.h"
#include "ziz/services.h"

static ZIZgroupmember* find_member(ZIZgroup* group, const ZIZobject* object);
static ZIZobject* next_flagged(ZIZgroupmember* member);

ZIZgroup* ZIZgroup_new(void) {
    return static_cast<ZIZgroup*>(_ZIZmem_calloc(1, sizeof(ZIZgroup)));
}

u8 ZIZgroup_addobject(ZIZgroup* group, ZIZobject* object) {
    if (!group || !object) return 0;
    if (object->group == group) {
        ZIZreport_warning("Object is already in this group.\n");
        return 0;
    }
    if (object->group) {
        ZIZreport_warning("Object is already in another group.\n");
        return 0;
    }
    ZIZgroupmember* member = static_cast<ZIZgroupmember*>(_ZIZmem_alloc(sizeof(ZIZgroupmember)));
    member->object = object;
    member->flag = 1;
    member->next = group->first;
    group->first = member;
    object->group = group;
    return 1;
}

u8 ZIZgroup_removeobject(ZIZgroup* group, ZIZobject* object) {
    if (!group || !object) return 0;
    for (ZIZgroupmember** link = &group->first; *link; link = &(*link)->next) {
        ZIZgroupmember* member = *link;
        if (member->object != object) continue;
        *link = member->next;
        ZIZfree(member);
        if (object->group == group) object->group = nullptr;
        return 1;
    }
    return 0;
}

void _ZIZgroup_leave(ZIZobject* object) {
    if (!object || !object->group) return;
    (void)ZIZgroup_removeobject(object->group, object);
    /* A back pointer without a member node cannot arise through the
     * operations above; drop it all the same so the object can join again. */
    object->group = nullptr;
}

ZIZobject* ZIZgroup_getfirst(ZIZgroup* group) {
    if (!group) return nullptr;
    for (ZIZgroupmember* member = group->first; member; member = member->next)
        if (member->flag == 1) return member->object;
    return nullptr;
}

ZIZobject* ZIZgroup_getnext(ZIZgroup* group, ZIZobject* object) {
    if (!group || !object) return nullptr;
    ZIZgroupmember* member = find_member(group, object);
    return member ? next_flagged(member->next) : nullptr;
}

void ZIZgroup_delete(ZIZgroup* group) {
    if (!group) return;
    for (ZIZgroupmember* member = group->first; member;) {
        ZIZgroupmember* next = member->next;
        if (member->object && member->object->group == group) member->object->group = nullptr;
        ZIZfree(member);
        member = next;
    }
    ZIZfree(group);
}

/* Loads every object of a model file (they enter the scene with the load)
 * and groups them. The load's list is the caller's to free; only its nodes
 * go, the objects stay in the scene. */
ZIZgroup* ZIZgroup_load(const char* file, float scale, u8 principal, u8 reserved) {
    ZIZlistnode* loaded = _ZIZmodelio_get()->loadmulti(file, scale, principal, reserved);
    if (!loaded) return nullptr;
    ZIZgroup* group = ZIZgroup_new();
    u8 added = 0;
    for (ZIZlistnode* node = loaded; node; node = node->next)
        if (node->data && ZIZgroup_addobject(group, static_cast<ZIZobject*>(node->data))) added = 1;
    _ZIZlist_free(loaded);
    if (added) return group;
    ZIZgroup_delete(group);
    return nullptr;
}

/* Saves the members (flag 1) to one file; the list handed to the writer
 * holds them in reverse member order and is freed afterwards. */
u8 ZIZgroup_save(ZIZgroup* group, const char* file, s16 format) {
    if (!group || !file) return 0;
    ZIZlistnode* objects = nullptr;
    for (ZIZgroupmember* member = group->first; member; member = member->next)
        if (member->flag == 1) objects = _ZIZlist_newnode(objects, member->object);
    u8 result = _ZIZmodelio_get()->savemulti(objects, file, format);
    _ZIZlist_free(objects);
    return result;
}

static ZIZgroupmember* find_member(ZIZgroup* group, const ZIZobject* object) {
    for (ZIZgroupmember* member = group->first; member; member = member->next)
        if (member->object == object) return member;
    return nullptr;
}

/* The object of the first member from `member` on whose flag is 1. */
static ZIZobject* next_flagged(ZIZgroupmember* member) {
    for (; member; member = member->next)
        if (member->flag == 1) return member->object;
    return nullptr;
}

