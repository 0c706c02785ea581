#pragma once
// The keys a path node saves after its own: the loop flag "Loped", then one "Point" element per
// point. The track and the path camera differ only in the keys inside a point.
#include <tinyxml2.h>

#include "nodes/logic/BezierPath.h"
#include "platform/Log.h"
#include "scene/SceneValues.h"

// A flag saved as 0 or 1 of which only 1 reads as set; a missing key keeps it. B is bool, or
// const bool for writing.
template <class B>
struct TOneFlag {
    B& Value;
};
template <class B>
TOneFlag<B> OneFlag(B& value) {
    return {value};
}

// One key of a path or a point by the type of its value, so a point's keys are listed once for
// writing and reading.
inline void WritePathKey(TSceneWriter& w, int level, const char* key, float value) { w.Real(level, key, value); }
inline void WritePathKey(TSceneWriter& w, int level, const char* key, bool value) { w.Bool(level, key, value); }
template <class B>
void WritePathKey(TSceneWriter& w, int level, const char* key, TOneFlag<B> flag) {
    w.Int(level, key, flag.Value ? 1 : 0);
}
inline void ReadPathKey(const tinyxml2::XMLElement* e, const char* key, float& value) { ReadReal(e, key, value); }
inline void ReadPathKey(const tinyxml2::XMLElement* e, const char* key, bool& value) { ReadBool(e, key, value); }
inline void ReadPathKey(const tinyxml2::XMLElement* e, const char* key, TOneFlag<bool> flag) {
    int value = 0;
    if (ReadInt(e, key, value)) flag.Value = (value == 1);
}

template <class PointT>
void WriteLoopKey(const TBezierPath<PointT>& path, TSceneWriter& w, int level) {
    WritePathKey(w, level, "Loped", OneFlag(path.Looped));
}

template <class PointT>
void ReadLoopKey(TBezierPath<PointT>& path, const tinyxml2::XMLElement* e) {
    ReadPathKey(e, "Loped", OneFlag(path.Looped));
}

// pointKeys(point, visit) calls visit(key, value) for each key of a point in file order; the
// same list writes and reads the points.
template <class PointT, class PointKeys>
void WritePointList(const TBezierPath<PointT>& path, TSceneWriter& w, int level, PointKeys pointKeys) {
    for (int i = 0; i < path.PointCount; ++i) {
        w.Line(level, "<Point>\n");
        pointKeys(path.Points[i], [&](const char* key, auto value) { WritePathKey(w, level + 1, key, value); });
        w.Line(level, "</Point>\n");
    }
}

// Each point starts from its defaults before its keys are read. Points past the path's
// capacity are left out with a log line naming the node ("Track Road: ..."); points after the
// last anchor are kept (a save writes them back) but, not completing a segment, are neither
// followed nor drawn as curve. A file without points keeps the path's points.
template <class PointT, class PointKeys>
void ReadPointList(TBezierPath<PointT>& path, const tinyxml2::XMLElement* e, const char* type, const char* name,
                   const char* holder, PointKeys pointKeys) {
    int count = 0, ignored = 0;
    for (const tinyxml2::XMLElement* p = e->FirstChildElement("Point"); p; p = p->NextSiblingElement("Point")) {
        if (count >= kPathMaxPoints) {
            ++ignored;
            continue;
        }
        PointT& point = path.Points[count++];
        point = PointT{};
        pointKeys(point, [&](const char* key, auto&& value) { ReadPathKey(p, key, value); });
    }
    if (ignored)
        Log().Write("%s %s: %d points past the %d a %s holds were ignored", type, name, ignored, kPathMaxPoints,
                    holder);
    if (count > 0) {
        path.PointCount = count;
        if (int loose = (count - 1) % 3)
            Log().Write("%s %s: the last %d of %d points do not complete a segment; kept, not followed", type, name,
                        loose, count);
    }
}
