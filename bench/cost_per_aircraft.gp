# Cost per aircraft against the number of aircraft, from scripts/bench's table.
# gnuplot -e "data='FILE'; out='PNG'; note='TEXT'" bench/cost_per_aircraft.gp
# data: aircraft, then median min max of each line (µs), "?" where not measured.
set terminal pngcairo size 1100,800 font "DejaVu Sans,12"
set output out
set datafile missing "?"
set title "Cost per aircraft of a frame (0.02 s of game time), release build\n{/*0.85 ".note."}"
set xlabel "aircraft in the battle (log scale)"
set ylabel "µs per aircraft (or body), median of the runs; bars: min to max"
set logscale x
set xrange [11:2800]
set xtics ("16" 16, "100" 100, "1000" 1000, "2000" 2000)
set yrange [0:*]
set offsets 0, 0, graph 0.08, 0
set grid xtics ytics
set bmargin 9
set key at screen 0.5, screen 0.015 center bottom Left reverse box width 2
set style line 1 lc rgb "#c0392b" lw 2.5 pt 7 ps 1.3
set style line 2 lc rgb "#2c7fb8" lw 2 pt 5 ps 1.1
set style line 3 lc rgb "#27ae60" lw 2 pt 9 ps 1.3
set style line 4 lc rgb "#888888" lw 1.5 dt 2
stats data using 2 every ::0::0 nooutput name "first"
plot data using 1:2:3:4 with yerrorlines ls 1 title "whole skirmish frame per aircraft (pilots, weapons, effects, physics)", \
     data using 1:5:6:7 with yerrorlines ls 2 title "engine physics step per body", \
     data using 1:8:9:10 with yerrorlines ls 3 title "bare Bullet collision only (broadphase + narrowphase) per body", \
     1.5 * first_max with lines ls 4 title "target for the whole frame: 1.5 × its 16-aircraft figure", \
     data using 1:2:(sprintf("%.2f", $2)) with labels offset 0,1.1 tc rgb "#c0392b" notitle, \
     data using 1:8:(sprintf("%.2f", $8)) with labels offset 0,-1.1 tc rgb "#27ae60" notitle
