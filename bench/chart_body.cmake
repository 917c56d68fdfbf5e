morvane_bench(chart_body USES panel_ui)
