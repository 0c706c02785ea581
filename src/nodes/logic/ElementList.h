#pragma once
// A list saved as one element per entry, the entry's keys one level deeper:
//   <command>
//     <Node val="Cam">
//   </Node>
//   </command>
#include <tinyxml2.h>

#include <vector>

#include "scene/SceneValues.h"

// writeOne(entry, level) writes one entry's keys.
template <class T, class WriteOne>
void WriteElementList(TSceneWriter& w, int level, const char* name, const std::vector<T>& list, WriteOne writeOne) {
    for (const T& entry : list) {
        w.Line(level, "<%s>\n", name);
        writeOne(entry, level + 1);
        w.Line(level, "</%s>\n", name);
    }
}

// Replaces the list with one entry per child element `name`, each starting from its defaults and
// read by readOne(entry, element), up to max entries. Returns how many were left out.
template <class T, class ReadOne>
int ReadElementList(const tinyxml2::XMLElement* e, const char* name, size_t max, std::vector<T>& list,
                    ReadOne readOne) {
    list.clear();
    int ignored = 0;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(name); c; c = c->NextSiblingElement(name)) {
        if (list.size() >= max) {
            ++ignored;
            continue;
        }
        readOne(list.emplace_back(), c);
    }
    return ignored;
}
