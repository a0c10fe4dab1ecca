// The reference the paint benchmarks are judged against: a plain Cairo fill of a width x height
// ARGB surface, once per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace vexo::bench {

inline void run_cairo_fill(benchmark::State& state, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.01, 0.01, 0.01);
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
