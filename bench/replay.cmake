morvane_bench(replay USES view_ui replay_ui loading storage)
