morvane_bench(selection_glow USES view_ui)
