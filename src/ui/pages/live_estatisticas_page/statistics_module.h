#pragma once

#include <QtGlobal>

namespace korva {

class Page;
class RouteParams;
struct UiContext;

// The statistics screen. Its charts (Qt Charts, with the OpenGL libraries it pulls in) are a module
// of the release console on Linux (platform/modules.h), loaded when the screen first opens; the test
// build links them in. A module that cannot be loaded gives a screen that says why.
Page* buildStatisticsPage(UiContext& context, const RouteParams& params);

} // namespace korva

// Defined by the module; the name buildStatisticsPage() looks up.
extern "C" Q_DECL_EXPORT korva::Page* korva_statistics_page(korva::UiContext& context,
                                                            const korva::RouteParams& params);
