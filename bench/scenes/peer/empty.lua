return {draw = function() end}
