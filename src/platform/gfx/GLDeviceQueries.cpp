/*
 * Counts the samples that pass the depth test between a begin and an end call. Ids are one-based
 * positions in Queries, so 0 means none, and released slots stay empty rather than being handed
 * out again. ActiveQuery names the one open query; a result can be read once its query has been
 * ended.
 */
#include "platform/gfx/GLDeviceImpl.h"

GfxId CGLDevice::CreateQuery() {
    if (!MakeCurrent()) return 0;
    TGLQuery q;
    q.Live = true;
    glGenQueries(1, &q.Name);
    Queries.push_back(q);
    return static_cast<GfxId>(Queries.size());
}

void CGLDevice::ReleaseQuery(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Live || !MakeCurrent()) return;
    TGLQuery& q = Queries[query - 1];
    if (q.Open) {
        glEndQuery(GL_SAMPLES_PASSED);
        ActiveQuery = 0;
    }
    glDeleteQueries(1, &q.Name);
    q = TGLQuery();
}

void CGLDevice::BeginQuery(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Live || !MakeCurrent()) return;
    // GL counts one query of a kind at a time: an open one ends here.
    if (ActiveQuery) {
        glEndQuery(GL_SAMPLES_PASSED);
        Queries[ActiveQuery - 1].Open = false;
        Queries[ActiveQuery - 1].Issued = true;
        ActiveQuery = 0;
    }
    TGLQuery& q = Queries[query - 1];
    glBeginQuery(GL_SAMPLES_PASSED, q.Name);
    q.Open = true;
    ActiveQuery = query;
}

void CGLDevice::EndQuery(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Open || !MakeCurrent()) return;
    glEndQuery(GL_SAMPLES_PASSED);
    Queries[query - 1].Open = false;
    Queries[query - 1].Issued = true;
    ActiveQuery = 0;
}

uint32_t CGLDevice::GetQueryResult(GfxId query) {
    if (!query || query > Queries.size() || !Queries[query - 1].Issued || !MakeCurrent()) return 0;
    GLuint result = 0;
    // GL_QUERY_RESULT waits for the GPU to finish the counted draws, so asking right after
    // EndQuery can stall the caller.
    glGetQueryObjectuiv(Queries[query - 1].Name, GL_QUERY_RESULT, &result);
    return result;
}
