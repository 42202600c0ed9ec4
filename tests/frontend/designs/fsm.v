// A small state machine clocked on the falling edge: idle, run, done.
module fsm(input clk, input rst, input go, output busy, output done);
  localparam IDLE = 2'd0, RUN = 2'd1, DONE = 2'd2;
  reg [1:0] s;
  always @(negedge clk)
    if (rst) s <= IDLE;
    else case (s)
      IDLE: if (go) s <= RUN;
      RUN: s <= DONE;
      default: s <= IDLE;
    endcase
  assign busy = s == RUN;
  assign done = s == DONE;
endmodule
