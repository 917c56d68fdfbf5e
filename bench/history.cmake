morvane_bench(history USES history_ui storage theming_ui)
