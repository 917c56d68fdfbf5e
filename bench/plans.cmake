morvane_bench(plans USES preferences_ui storage)
