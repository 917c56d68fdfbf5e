morvane_bench(updates USES update standin line_report)
