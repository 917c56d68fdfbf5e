morvane_bench(broker_book USES accounts_ui orders storage theming_ui)
