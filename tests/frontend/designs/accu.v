// An 8-bit accumulator with enable; its two halves leave on ports of their own.
module accu(input clk, input en, input [7:0] d, output [3:0] lo, output [3:0] hi);
  reg [7:0] acc;
  always @(posedge clk)
    if (en) acc <= acc + d;
  assign lo = acc[3:0];
  assign hi = acc[7:4];
endmodule
