morvane_bench(drawing_tools USES view_ui)
