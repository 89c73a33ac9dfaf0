// What `vornix grow --seed --steps` writes for a picture with the settings: the pattern from
// the settings' options at the window's working size, then their colours at the picture's
// size. The filter's replays and its window must give the same words.
#pragma once
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "plugin/params.h"
#include "session/filter_session.h"
#include "support/pictures.h"

#include "render/render.h"
#include "render/render_colour.h"
#include "render/render_options.h"
#include "render/render_params.h"

// Releases picture. A history, when kept, shapes the growth as the window's sliders did.
inline std::vector<uint32_t> test_grown_with(image_s* picture, const settings_s& settings,
                                             int32_t seed, int32_t steps,
                                             const params_history_s& history = {}) {
  const rd_recipe_s recipe = {uint32_t(seed),
                              steps,
                              0,
                              0,
                              history.kept ? history.start : render_params_from(settings),
                              int32_t(history.changes.size())};
  rd_options_s o;
  render_options_replay(settings, recipe,
                        history.kept ? history.changes : std::vector<rd_change_s>{}, &o);
  render_result why = RENDER_FAILED;
  image_s* pattern = render_pattern(picture, FS_REDUCE_LIMIT, o, nullptr, nullptr, &why);
  EXPECT_EQ(why, RENDER_OK);
  image_s* coloured = pattern ? render_colour(pattern, picture, settings) : nullptr;
  image_release(pattern);
  image_release(picture);
  return test_take_words(coloured);
}
