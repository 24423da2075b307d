-- Nothing to draw: the cost of the frame loop itself.
return {draw = function() end}
