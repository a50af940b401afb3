/*
 * Looks a build up by number among the good, previous and past ones, and deletes the GL objects a
 * build owns, leaving an empty build in its place.
 */
#include "app/live/live_builds.h"

const LiveBuild* FindBuild(const LiveBuilds& builds, int number)
{
    // An empty slot is numbered 0 too, and would otherwise be returned as a build.
    if (number == 0)
        return nullptr;
    if (builds.good.number == number)
        return &builds.good;
    if (builds.previous.number == number)
        return &builds.previous;
    auto past = builds.past.find(number);
    return past != builds.past.end() ? &past->second : nullptr;
}

LiveBuild* FindBuild(LiveBuilds* builds, int number)
{
    // Casting const away is sound here, as the caller's builds are not const.
    return const_cast<LiveBuild*>(FindBuild(*builds, number));
}

void DeleteBuild(LiveBuild* build)
{
    DeleteSetPrograms(build->programs);
    if (build->place_program != 0)
        glDeleteProgram(build->place_program);
    // Instrumented only once a particle's update was inspected
    if (!build->inspect.file.empty())
        DeleteInspectCopy(&build->inspect);
    if (build->draw_inspect.instrumented)
        DeleteDrawCopies(&build->draw_inspect);
    *build = LiveBuild();
}

void DeleteBuilds(LiveBuilds* builds)
{
    DeleteBuild(&builds->good);
    DeleteBuild(&builds->previous);
    for (auto& past : builds->past)
        DeleteBuild(&past.second);
    // DeleteBuild only empties the values; their numbers would stay in the map.
    builds->past.clear();
}
