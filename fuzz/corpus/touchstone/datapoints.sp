* a netlist with a data-point block
datapoints sparam
dataunit = GHz
R = 50
f = 0
0.5 0.1
f = 1
0.4 0.2
end
