// A 4-bit counter with an asynchronous reset.
module counter(input clk, input rst, output [3:0] q);
  reg [3:0] r;
  always @(posedge clk or posedge rst)
    if (rst) r <= 4'd0;
    else r <= r + 4'd1;
  assign q = r;
endmodule
