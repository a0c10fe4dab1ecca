// The reference the paint benchmarks are judged against: a plain Cairo fill of an area of the
// same size, in an image surface of its own, one fill per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace vexo::bench {

inline void cairo_fill_loop(benchmark::State& state, int width, int height, double grey) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace vexo::bench
